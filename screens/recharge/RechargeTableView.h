#pragma once
#include <QHash>
#include <QList>
#include <QPointer>
#include <QScrollArea>
#include <optional>
#include <utility>

class RechargeTableCell;

// A plain table of sections and rows of fixed heights, filled by its data
// source. Reloading hands the cells out again by kind; a row keeps the cell
// it had when it is still there, so a reload never moves a cell that is
// busy with a request to another row.
class RechargeTableView : public QScrollArea {
    Q_OBJECT
public:
    class DataSource {
    public:
        virtual ~DataSource() = default;
        virtual int numberOfSections() const = 0;
        virtual int numberOfRows(int section) const = 0;
        virtual int heightForRow(int section, int row) const = 0;
        virtual QString titleForHeader(int section) const = 0;
        // A configured cell; dequeueReusableCell() gives back a kept one.
        virtual RechargeTableCell* cellForRow(RechargeTableView* table, int section, int row) = 0;
        virtual bool shouldHighlightRow(int section, int row) const = 0;
        virtual void didSelectRow(int section, int row) = 0;
    };

    explicit RechargeTableView(QWidget* parent = nullptr);

    void setDataSource(DataSource* source) { source_ = source; }
    void reloadData();
    // A kept cell of that kind, or none; the table owns what it is given.
    RechargeTableCell* dequeueReusableCell(const QString& reuseIdentifier);

    // The cell shown for a row, or none.
    RechargeTableCell* cellForRow(int section, int row) const;
    std::optional<std::pair<int, int>> indexOf(const RechargeTableCell* cell) const;
    int shownRowCount() const { return static_cast<int>(shown_.size()); }
    // A tap on a row as the user makes it.
    void tapRow(int section, int row);

private:
    struct Shown {
        int section;
        int row;
        QPointer<RechargeTableCell> cell;
    };
    void adopt(RechargeTableCell* cell);
    void tapped(RechargeTableCell* cell);

    DataSource* source_ = nullptr;
    QWidget* content_;
    QList<Shown> shown_;
    QList<QPointer<RechargeTableCell>> kept_;
    QList<QWidget*> headers_;
    std::optional<std::pair<int, int>> building_;
    QList<Shown> previous_;
};
