#pragma once
#include "platform/xml/XmlDocument.h"

#include <QJsonArray>
#include <QString>
#include <memory>
#include <optional>
#include <utility>

namespace platform {
class UserDefaults;
}

// What one row of the recharge tab shows, worked out from the layout.
struct RechargeRow {
    QString kind;                    // "ItemCell", "ChildInputCell", "ChildCell" or "FootInfoCell"
    QString label;                   // the text the row's label shows, "#" already replaced
    QString icon;                    // bundle picture of a head row; empty: none
    QString info;                    // the child's "info": the recharge kind, "id_title" or the notes
    QString itemId;                  // package rows: the package id
    std::optional<int> notesHeight;  // input rows: height of the notes label
    // Start and length (UTF-16 units) of the label's red part, when it has one.
    std::optional<std::pair<int, int>> redRange;
};

// The recharge tab's layout: the template (with the cards the configuration
// turns on) parsed into a document whose items are the sections and whose
// children are the rows under each head row, the data-exchange item added
// once the package list arrives, and which section is open. Free of widgets.
class RechargeLayout {
public:
    // The template with "@1" and "@2" replaced.
    static QString layoutText(bool operatorCards, bool dataTopUp);
    // Reads "recStr" and "openFlow" from the settings store.
    void loadFromSettings(const platform::UserDefaults& settings);
    void load(bool operatorCards, bool dataTopUp);
    // Any text; one that does not parse leaves the layout without sections.
    void loadText(const QByteArray& utf8);
    // "changeFlow" of the settings store read as an integer is 1.
    static bool wantsPackageList(const platform::UserDefaults& settings);

    bool hasRoot() const;
    int numberOfSections() const;
    // 1, or 1 plus the item's children for the open section.
    int numberOfRows(int section) const;
    int heightForRow(int section, int row) const;
    QString titleForHeader(int section) const;
    // softName replaces every "#" of a head row's name and of input notes.
    RechargeRow row(int section, int row, const QString& softName) const;
    bool shouldHighlight(int section, int row) const;
    QString itemName(int section) const;

    // A tap on a row: head rows open their section (closing any other) or
    // close it when it is the open one; other rows change nothing.
    void selectRow(int section, int row);
    bool blnOpen() const { return blnOpen_; }
    // The head row of the open section (or of the last one opened).
    std::optional<std::pair<int, int>> selectIndex() const { return selectIndex_; }

    // The package array of a "list.php" reply: "1|<JSON array>"; nothing for
    // an empty reply, fewer than two fields, field 0 not reading as 1, or a
    // field 1 that is not a JSON array.
    static std::optional<QJsonArray> packagesFromReply(const QString& reply);
    // Adds the data-exchange section for a good reply (one row per package
    // object, then the notes row) and keeps its packages; false when the
    // reply adds nothing.
    bool addPackages(const QString& reply);
    const QJsonArray& nsArrData() const { return nsArrData_; }

    // Part 0 of the row's info split at "_" is the package id, part 1 the title.
    static std::pair<QString, QString> splitPackageInfo(const QString& info);
    // "%@" of a JSON value as the package list gives it.
    static QString jsonText(const QJsonValue& value);
    // The first occurrence of keyword in text.
    static std::optional<std::pair<int, int>> keywordRange(const QString& text, const QString& keyword);

private:
    QList<platform::xml::XmlElement> items() const;
    platform::xml::XmlElement item(int section) const;
    platform::xml::XmlNewElement createItemElement(const QString& kind, const QString& name) const;
    platform::xml::XmlNewElement createChild(const QString& kind, const QString& text, const QString& info,
                                             const QString& height) const;

    std::unique_ptr<platform::xml::XmlDocument> xml_;
    bool blnOpen_ = false;
    std::optional<std::pair<int, int>> selectIndex_;
    QJsonArray nsArrData_;
};
