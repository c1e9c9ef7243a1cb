/*
 * Turns the recharge template into the tab's sections and rows, and keeps track of which section
 * is open. Loading fills the template's "@1" and "@2", parses the result into xml_, and resets the
 * open state and the packages. Each "item" under the root is a section whose head is row 0. Its
 * "child" elements follow as further rows only while that section is open. row() reads the
 * attributes into a RechargeRow, replacing "#" with the soft name and then adding red ranges or
 * package ids by cell kind. addPackages appends the data-exchange item from a "list.php" reply and
 * needs a loaded root.
 */
#include "screens/recharge/RechargeLayout.h"

#include "platform/core/UserDefaults.h"
#include "screens/recharge/RechargeTexts.h"
#include "services/state/DefaultsKeys.h"
#include "services/state/IntegerText.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <limits>

namespace {

// The height given when there is no document, no such section or no such row.
constexpr int kHeightWithoutRoot = 30;

bool settingIsOne(const platform::UserDefaults& settings, const char* key) {
    // A missing key reads as empty text. The option is on only when the stored text reads as the
    // integer 1.
    return services::IntegerText::intValue(settings.string(key).value_or(QString())) == 1;
}

}  // namespace

QString RechargeLayout::layoutText(bool operatorCards, bool dataTopUp) {
    QString text = QString::fromUtf8(recharge_texts::kTemplate);
    // Each marker becomes its card block when the option is on, and is removed otherwise.
    text.replace(QStringLiteral("@1"), operatorCards ? QString::fromUtf8(recharge_texts::kOperatorCards) : QString());
    text.replace(QStringLiteral("@2"), dataTopUp ? QString::fromUtf8(recharge_texts::kDataTopUp) : QString());
    return text;
}

void RechargeLayout::loadFromSettings(const platform::UserDefaults& settings) {
    load(settingIsOne(settings, keys::RecStr), settingIsOne(settings, keys::OpenFlow));
}

void RechargeLayout::load(bool operatorCards, bool dataTopUp) {
    loadText(layoutText(operatorCards, dataTopUp).toUtf8());
}

void RechargeLayout::loadText(const QByteArray& utf8) {
    xml_ = platform::xml::XmlDocument::parse(utf8);
    // The open section and the packages belong to the old sections, so they are cleared for the
    // new layout. hasRoot covers both a missing document and one without a root.
    blnOpen_ = false;
    selectIndex_.reset();
    nsArrData_ = QJsonArray();
}

bool RechargeLayout::wantsPackageList(const platform::UserDefaults& settings) {
    return settingIsOne(settings, keys::ChangeFlow);
}

bool RechargeLayout::hasRoot() const {
    return xml_ && !xml_->rootElement().isNull();
}

QList<platform::xml::XmlElement> RechargeLayout::items() const {
    if (!hasRoot()) return {};
    return xml_->rootElement().elementsForName(QStringLiteral("item"));
}

platform::xml::XmlElement RechargeLayout::item(int section) const {
    // An out-of-range section yields a null element, so callers fall back to empty text or default
    // heights.
    return items().value(section);
}

int RechargeLayout::numberOfSections() const {
    return static_cast<int>(items().size());
}

int RechargeLayout::numberOfRows(int section) const {
    // Children count only when a section is open and it is this section. If section 1 is open with
    // 3 children it has 4 rows; every other section has 1.
    if (blnOpen_ && selectIndex_ && selectIndex_->first == section)
        return 1 + static_cast<int>(item(section).elementsForName(QStringLiteral("child")).size());
    return 1;
}

int RechargeLayout::heightForRow(int section, int row) const {
    if (!hasRoot()) return kHeightWithoutRoot;
    const platform::xml::XmlElement head = item(section);
    if (head.isNull()) return kHeightWithoutRoot;
    // Row 0 is the item itself, and row n is its child n-1.
    const platform::xml::XmlElement element =
        row == 0 ? head : head.elementsForName(QStringLiteral("child")).value(row - 1);
    if (element.isNull()) return kHeightWithoutRoot;
    // A missing "height" attribute is read as empty text.
    return services::IntegerText::intValue(element.attribute(QStringLiteral("height")).value_or(QString()));
}

QString RechargeLayout::titleForHeader(int section) const {
    return item(section).attribute(QStringLiteral("title")).value_or(QString());
}

QString RechargeLayout::itemName(int section) const {
    return item(section).attribute(QStringLiteral("name")).value_or(QString());
}

RechargeRow RechargeLayout::row(int section, int rowIndex, const QString& softName) const {
    RechargeRow row;
    const platform::xml::XmlElement head = item(section);
    if (head.isNull()) return row;
    QString text;
    if (rowIndex == 0) {
        row.kind = head.attribute(QStringLiteral("CellId")).value_or(QString());
        text = head.attribute(QStringLiteral("name")).value_or(QString());
        row.icon = head.attribute(QStringLiteral("icon")).value_or(QString());
    } else {
        const platform::xml::XmlElement child = head.elementsForName(QStringLiteral("child")).value(rowIndex - 1);
        if (child.isNull()) return row;
        row.kind = child.attribute(QStringLiteral("CellId")).value_or(QString());
        row.info = child.attribute(QStringLiteral("info")).value_or(QString());
        const QString footHeight = child.attribute(QStringLiteral("footHeight")).value_or(QString());
        // notesHeight stays unset unless "footHeight" is present and non-empty.
        if (!footHeight.isEmpty()) row.notesHeight = services::IntegerText::intValue(footHeight);
        text = child.stringValue();
    }
    // The "#" replacement happens before the per-kind steps. Package and notes rows then replace
    // the label entirely.
    text.replace(QLatin1Char('#'), softName);
    row.label = text;
    // Head rows get no red range and no package id.
    if (rowIndex == 0) return row;
    if (row.kind == QLatin1String("ChildInputCell")) {
        row.redRange = keywordRange(row.label, QString::fromUtf8(recharge_texts::kTopUpKeyword));
    } else if (row.kind == QLatin1String("ChildCell")) {
        // For example, info "12_10M" gives item id "12" and label "10M".
        const auto [id, title] = splitPackageInfo(row.info);
        row.itemId = id;
        row.label = title;
    } else if (row.kind == QLatin1String("FootInfoCell")) {
        row.label = row.info;
        row.redRange = keywordRange(row.label, QString::fromUtf8(recharge_texts::kExchangeKeyword));
    }
    return row;
}

bool RechargeLayout::shouldHighlight(int section, int row) const {
    // Head rows always highlight. Inside the data-exchange item every row does, so package rows
    // respond to taps.
    return row == 0 || itemName(section) == QString::fromUtf8(recharge_texts::kExchangeItemName);
}

void RechargeLayout::selectRow(int section, int row) {
    // Only head rows change the open state.
    if (row != 0) return;
    const std::pair<int, int> tapped{section, row};
    // Nothing is open: the tapped head opens. The same head tapped again closes its section but
    // keeps selectIndex_. A different head switches the open section to itself.
    if (!blnOpen_) {
        selectIndex_ = tapped;
        blnOpen_ = true;
    } else if (selectIndex_ == tapped) {
        blnOpen_ = false;
    } else {
        blnOpen_ = true;
        selectIndex_ = tapped;
    }
}

std::optional<QJsonArray> RechargeLayout::packagesFromReply(const QString& reply) {
    if (reply.isEmpty()) return std::nullopt;
    const QStringList fields = reply.split(QLatin1Char('|'));
    // "1|[...]" yields the array. "0|[...]", "1" alone or an empty reply yield nothing.
    if (fields.size() < 2 || services::IntegerText::intValue(fields.at(0)) != 1) return std::nullopt;
    const QJsonDocument json = QJsonDocument::fromJson(fields.at(1).toUtf8());
    if (!json.isArray()) return std::nullopt;
    return json.array();
}

QString RechargeLayout::jsonText(const QJsonValue& value) {
    switch (value.type()) {
    case QJsonValue::String:
        return value.toString();
    case QJsonValue::Bool:
        return value.toBool() ? QStringLiteral("1") : QStringLiteral("0");
    case QJsonValue::Double: {
        const double number = value.toDouble();
        // The qint64 minimum serves as the "not a whole number" default. So 12.0 prints "12", and
        // 0.5 falls through to 17 significant digits and prints "0.5".
        const qint64 whole = value.toInteger(std::numeric_limits<qint64>::min());
        if (whole != std::numeric_limits<qint64>::min()) return QString::number(whole);
        return QString::number(number, 'g', 17);
    }
    default:
        // Absent, null, arrays and objects give no text.
        return {};
    }
}

platform::xml::XmlNewElement RechargeLayout::createItemElement(const QString& kind, const QString& name) const {
    platform::xml::XmlNewElement element(QStringLiteral("item"));
    // A generated head row gets a fixed height of 40 and an empty title, so the table shows no
    // header above it.
    element.addAttribute(QStringLiteral("icon"), QStringLiteral("quindor"))
        .addAttribute(QStringLiteral("name"), name)
        .addAttribute(QStringLiteral("CellId"), kind)
        .addAttribute(QStringLiteral("height"), QStringLiteral("40"))
        .addAttribute(QStringLiteral("title"), QString());
    return element;
}

platform::xml::XmlNewElement RechargeLayout::createChild(const QString& kind, const QString& text, const QString& info,
                                                         const QString& height) const {
    platform::xml::XmlNewElement element(QStringLiteral("child"), text);
    // Every generated child carries a "footHeight" of 140.
    element.addAttribute(QStringLiteral("CellId"), kind)
        .addAttribute(QStringLiteral("height"), height)
        .addAttribute(QStringLiteral("footHeight"), QStringLiteral("140"))
        .addAttribute(QStringLiteral("info"), info);
    return element;
}

bool RechargeLayout::addPackages(const QString& reply) {
    const std::optional<QJsonArray> packages = packagesFromReply(reply);
    // The reply is parsed before the root is checked. On failure nsArrData_ keeps its previous
    // packages.
    if (!packages || !hasRoot()) return false;
    nsArrData_ = *packages;
    platform::xml::XmlNewElement exchange =
        createItemElement(QStringLiteral("ItemCell"), QString::fromUtf8(recharge_texts::kExchangeItemName));
    for (const QJsonValue& value : *packages) {
        // Only objects describe a package; anything else in the array is skipped.
        if (!value.isObject()) continue;
        const QJsonObject package = value.toObject();
        // The info text joins the id and title as "id_title", which splitPackageInfo takes apart
        // again in row().
        const QString info = QStringLiteral("%1_%2").arg(jsonText(package.value(QStringLiteral("id"))),
                                                         jsonText(package.value(QStringLiteral("title"))));
        exchange.addChild(createChild(QStringLiteral("ChildCell"), QString(), info, QStringLiteral("40")));
    }
    // The notes row comes after all package rows, at height 120.
    exchange.addChild(createChild(QStringLiteral("FootInfoCell"), QString(),
                                  QString::fromUtf8(recharge_texts::kExchangeNotes), QStringLiteral("120")));
    // The item is appended last, so existing section indices do not move. Each successful call
    // appends another such item.
    xml_->rootElement().addChild(std::move(exchange));
    return true;
}

std::pair<QString, QString> RechargeLayout::splitPackageInfo(const QString& info) {
    const QStringList parts = info.split(QLatin1Char('_'));
    // Missing parts come back empty: "12" gives ("12", "").
    return {parts.value(0), parts.value(1)};
}

std::optional<std::pair<int, int>> RechargeLayout::keywordRange(const QString& text, const QString& keyword) {
    if (text.isEmpty() || keyword.isEmpty()) return std::nullopt;
    const qsizetype at = text.indexOf(keyword);
    if (at < 0) return std::nullopt;
    // The start and length are counted in UTF-16 units, matching QString indexing.
    return std::pair<int, int>(static_cast<int>(at), static_cast<int>(keyword.size()));
}
