#pragma once
#include <QWidget>

// The strip of section letters on the list's right edge: the search symbol,
// then "A" to "Z" and "#". Touching or sliding over it picks an entry.
class SectionIndexStrip : public QWidget {
    Q_OBJECT
public:
    static constexpr int kWidth = 20;

    explicit SectionIndexStrip(QWidget* parent = nullptr);

    // 28 titles, the search symbol first.
    static QStringList titles();
    // The entry under a height within the strip, -1 for none.
    int entryAt(int y) const;
    // The section an index title stands for, -1 for the search symbol.
    static int sectionForTitle(int entry);

signals:
    // The section chosen, -1 for the search symbol.
    void sectionChosen(int section);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    QRect entriesRect() const;
    void choose(int y);
    int lastEntry_ = -2;
};
