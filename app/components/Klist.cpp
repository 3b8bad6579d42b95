/*
 * Computes everything a home-page row shows from its kind, box form, items, title and flags:
 * whether it is shown, its heading, the grid or carousel, the cell count with an optional more
 * tile, grid measures, pictures, badges and the route each tile opens. Every setter emits changed,
 * which rebuilds the cell model and re-announces headingText and sanatIndex. The sanat carousel's
 * index lives in a shared observable value, not in this object.
 */
#include "components/Klist.h"

#include "Utils/BgImageManager.h"
#include "Utils/Helpers.h"
#include "Utils/Lang.h"
#include "Utils/ObservableValue.h"
#include "Utils/Records.h"
#include "Utils/Translator.h"
#include "components/PagedCarousel.h"
#include "components/RecordListModel.h"
#include "platform/Navigator.h"
#include "platform/PlatformInfo.h"

#include <QtQml>

namespace {

const QString kMovie = QStringLiteral("movie");
const QString kKiska = QStringLiteral("kiska");
const QString kToplam = QStringLiteral("toplam");
const QString kQolpan = QStringLiteral("qolpan");
const QString kQolpan2 = QStringLiteral("qolpan2");
const QString kRemin = QStringLiteral("remin");
const QString kSanat = QStringLiteral("sanat");

// The grid of a kind: columns (0: the row's own), spacings, cell shape and inset.
struct GridSpec {
    int columns;
    qreal rowSpacing;
    qreal columnSpacing;
    qreal aspect;
    qreal left, top, right, bottom;
};

// A columns value of 0 means the row's own column count. Unknown kinds get no spec, so their rows
// have no poster grid. sanat has no spec in either form, and kiska has none in box form.
std::optional<GridSpec> gridSpec(const QString &kind, bool boxForm)
{
    if (!boxForm) {
        if (kind == kMovie)
            return GridSpec{0, 20, 30, 0.68, 8, 0, 8, 8};
        if (kind == kKiska)
            return GridSpec{0, 20, 30, 0.65, 8, 0, 8, 8};
        if (kind == kToplam)
            return GridSpec{0, 12, 12, 0.8, 4, 4, 4, 4};
        if (kind == kQolpan || kind == kQolpan2)
            return GridSpec{0, 25, 25, 0.42, 8, 8, 8, 8};
        if (kind == kRemin)
            return GridSpec{4, 15, 15, 1.05, 8, 8, 8, 8};
        return std::nullopt;
    }
    // The box form puts the grid's own inset inside an inset of 8.
    if (kind == kMovie)
        return GridSpec{0, 20, 30, 0.68, 9, 9, 9, 9};
    if (kind == kToplam)
        return GridSpec{0, 25, 25, 1.65, 9, 9, 9, 9};
    if (kind == kQolpan)
        return GridSpec{0, 25, 25, 0.42, 9, 9, 9, 9};
    if (kind == kQolpan2)
        return GridSpec{0, 25, 25, 0.7, 9, 9, 9, 9};
    if (kind == kRemin)
        return GridSpec{4, 15, 15, 1.05, 18, 18, 18, 18};
    return std::nullopt;
}

// One measure of the kind's grid, or the value a row without a grid uses.
template <typename T>
T specValue(const QString &kind, bool boxForm, T GridSpec::*field, T fallback)
{
    // A kind without a spec takes the fallback, for example rowSpacing 0 or an inset of 8.
    const std::optional<GridSpec> spec = gridSpec(kind, boxForm);
    return spec ? (*spec).*field : fallback;
}

// A server text as long as a tile could ever show: laying out megabytes only to elide them
// holds the UI thread for seconds. Nested records (a programme's category) are cut alike.
QVariant cutForTile(const QVariant &value, int depth = 0)
{
    // A top-level map is depth 0, and nested maps are cut down to depth 2; deeper maps, and lists,
    // are returned whole.
    switch (value.typeId()) {
    case QMetaType::QString: {
        const QString text = value.toString();
        if (text.size() <= KlistState::kMaxTileText)
            return value;
        qsizetype end = KlistState::kMaxTileText;
        // If the cut would end on a high surrogate, one fewer character is kept, so the pair is
        // never split.
        if (text.at(end - 1).isHighSurrogate())
            --end;   // never half a character
        return text.left(end);
    }
    case QMetaType::QVariantMap: {
        if (depth > 2)
            return value;
        QVariantMap map = value.toMap();
        for (auto it = map.begin(); it != map.end(); ++it)
            it.value() = cutForTile(it.value(), depth + 1);
        return map;
    }
    default:
        return value;
    }
}

}  // namespace

KlistState::KlistState(QObject *parent)
    : QObject(parent), m_cellModel(new RecordListModel({"more", "picture", "vip", "entry"}, this))
{
    // Connected in the constructor so that every later change of a setter rebuilds the cells
    // first, then updates the heading and the carousel index.
    connect(this, &KlistState::changed, this, &KlistState::rebuildCells);
    connect(Translator::instance(), &Translator::localeChanged, this, &KlistState::headingTextChanged);
    connect(this, &KlistState::changed, this, &KlistState::headingTextChanged);
    connect(this, &KlistState::changed, this, &KlistState::sanatIndexChanged);
    connect(Utils::homesannatbg(), &ObservableValue::valueChanged, this, &KlistState::sanatIndexChanged);
}

void KlistState::setColumns(int columns)
{
    if (columns == m_columns)
        return;
    m_columns = columns;
    emit changed();
}

void KlistState::setItems(const QVariantList &items)
{
    // Compared with the list as given, not the cut copies, so setting the same list again does
    // nothing.
    if (items == m_givenItems)
        return;
    m_givenItems = items;
    m_items.clear();
    m_items.reserve(items.size());
    for (const QVariant &item : items)
        m_items << cutForTile(item);
    emit changed();
}

void KlistState::setKind(const QString &kind)
{
    if (kind == m_kind)
        return;
    m_kind = kind;
    emit changed();
}

void KlistState::setTitle(const QString &title)
{
    if (title == m_title)
        return;
    m_title = title;
    emit changed();
}

void KlistState::setIsmore(bool on)
{
    if (on == m_ismore)
        return;
    m_ismore = on;
    emit changed();
}

void KlistState::setCentertitle(bool on)
{
    if (on == m_centertitle)
        return;
    m_centertitle = on;
    emit changed();
}

void KlistState::setBoxForm(bool on)
{
    if (on == m_boxForm)
        return;
    m_boxForm = on;
    emit changed();
}

bool KlistState::isCollectionKind() const { return m_kind == kToplam || m_kind == kQolpan || m_kind == kQolpan2; }

bool KlistState::shown() const
{
    // An empty row is always hidden. Outside the box form every kind is shown; inside it only the
    // listed kinds are.
    if (m_items.isEmpty())
        return false;
    if (!m_boxForm)
        return true;   // an unknown kind still shows its heading
    return m_kind == kMovie || m_kind == kRemin || m_kind == kSanat || isCollectionKind();
}

KlistState::Heading KlistState::heading() const
{
    // A hidden row or an empty title never has a heading.
    if (!shown() || m_title.isEmpty())
        return Heading::None;
    if (m_boxForm) {
        // The box form always centres the programme heading and centres a movie heading only with
        // centertitle; other kinds sit in the row.
        if (m_kind == kRemin)
            return Heading::Centred;
        if (m_kind == kMovie)
            return m_centertitle ? Heading::Centred : Heading::Row;
        return Heading::Row;
    }
    return m_centertitle ? Heading::Centred : Heading::Row;
}

QString KlistState::headingText() const
{
    if (heading() == Heading::None)
        return {};
    // The box form's programme row shows its title as given.
    if (m_boxForm && m_kind == kRemin)
        return m_title;
    return Lang::tr(m_title);
}

KlistState::Grid KlistState::grid() const
{
    if (!shown())
        return Grid::Nothing;
    // sanat rows show a carousel even though gridSpec has no entry for them.
    if (m_kind == kSanat)
        return Grid::Carousel;
    return gridSpec(m_kind, m_boxForm) ? Grid::Posters : Grid::Nothing;
}

int KlistState::cellCount() const
{
    if (grid() != Grid::Posters)
        return 0;
    const int n = int(m_items.size());
    // Example: a movie row with ismore and 5 items gets a Plain tile, so 6 cells; with 4 items
    // there is no more tile, so 4. A qolpan row with ismore and 5 items gets a Circle, so 6.
    switch (moreTile()) {
    case MoreTile::NoMoreTile: return n;
    case MoreTile::Plain: return n % 2 == 1 ? n + 1 : n;
    default: return n + 1;
    }
}

QVariantList KlistState::cells() const
{
    QVariantList list;
    const int count = cellCount();
    list.reserve(count);
    // Cell indices 0 to count - 1, for a repeater.
    for (int i = 0; i < count; ++i)
        list << i;
    return list;
}

void KlistState::rebuildCells()
{
    QVariantList records;
    const int count = cellCount();
    records.reserve(count);
    for (int i = 0; i < count; ++i) {
        // A more cell lies past the items, so its picture is empty and its entry is an empty map.
        records << QVariantMap{
            {QStringLiteral("more"), isMoreCell(i)},
            {QStringLiteral("picture"), picture(i)},
            {QStringLiteral("vip"), vipBadge(i)},
            {QStringLiteral("entry"), item(i)},
        };
    }
    m_cellModel->setRecords(records);
}

KlistState::MoreTile KlistState::moreTile() const
{
    if (!m_ismore || grid() != Grid::Posters)
        return MoreTile::NoMoreTile;
    // For movie and kiska, the more tile only fills the last cell of an odd row, making the count
    // even.
    if (m_kind == kMovie || m_kind == kKiska)
        return (m_items.size() % 2 == 1) ? MoreTile::Plain : MoreTile::NoMoreTile;
    if (m_kind == kQolpan)
        return MoreTile::Circle;
    if (m_kind == kQolpan2)
        return m_boxForm ? MoreTile::Picture : MoreTile::Curved;
    return MoreTile::NoMoreTile;
}

int KlistState::gridColumns() const
{
    const std::optional<GridSpec> spec = gridSpec(m_kind, m_boxForm);
    const int columns = spec && spec->columns > 0 ? spec->columns : m_columns;
    // Never less than 1, so a row column count of 0 or below still lays out one column.
    return std::max(1, columns);
}

qreal KlistState::rowSpacing() const
{
    return specValue(m_kind, m_boxForm, &GridSpec::rowSpacing, qreal(0));
}

qreal KlistState::columnSpacing() const
{
    return specValue(m_kind, m_boxForm, &GridSpec::columnSpacing, qreal(0));
}

qreal KlistState::cellAspect() const
{
    return specValue(m_kind, m_boxForm, &GridSpec::aspect, qreal(1));
}

qreal KlistState::insetLeft() const
{
    return specValue(m_kind, m_boxForm, &GridSpec::left, qreal(8));
}

qreal KlistState::insetTop() const
{
    return specValue(m_kind, m_boxForm, &GridSpec::top, qreal(8));
}

qreal KlistState::insetRight() const
{
    return specValue(m_kind, m_boxForm, &GridSpec::right, qreal(8));
}

qreal KlistState::insetBottom() const
{
    return specValue(m_kind, m_boxForm, &GridSpec::bottom, qreal(8));
}

int KlistState::sanatIndex() const
{
    // The shared index may come from a longer row; start again at the first entry then.
    const int index = int(Utils::toInt(Utils::homesannatbg()->value()));
    // A non-number, negative or too large shared value yields 0.
    return index >= 0 && index < m_items.size() ? index : 0;
}

PagedCarouselController *KlistState::sanatController() const { return Utils::homesannatController(); }

void KlistState::setSanatIndex(int index)
{
    // Out-of-range indices leave the shared value unchanged.
    if (index < 0 || index >= m_items.size())
        return;
    Utils::homesannatbg()->setValue(index);
}

// True only for cells past the items that cellCount still counts.
bool KlistState::isMoreCell(int cell) const { return cell >= m_items.size() && cell < cellCount(); }

QVariantMap KlistState::item(int cell) const
{
    return cell >= 0 && cell < m_items.size() ? m_items.at(cell).toMap() : QVariantMap();
}

QString KlistState::picture(int cell) const
{
    const QVariantMap entry = item(cell);
    // Collection kinds read "image", programmes read "cover", and every other kind reads "img".
    const char *key = isCollectionKind() ? "image" : m_kind == kRemin ? "cover" : "img";
    const QVariant value = entry.value(QLatin1String(key));
    // A record without a text address gets the error view, like a picture that fails.
    return value.typeId() == QMetaType::QString ? value.toString() : QString();
}

QString KlistState::caption(int cell, const QString &languageCode) const
{
    const QVariantMap entry = item(cell);
    // "ug" reads "title"; every other language code reads "title_zh".
    return Utils::toText(entry.value(languageCode == QLatin1String("ug") ? QStringLiteral("title") : QStringLiteral("title_zh")));
}

bool KlistState::isPaid(const QVariantMap &item)
{
    return Utils::toInt(item.value(QStringLiteral("pul"))) > 0;
}

QString KlistState::episodeText(const QVariantMap &item, const QString &languageCode)
{
    // qisim_count is preferred, then total; with neither the badge is empty.
    QVariant count = item.value(QStringLiteral("qisim_count"));
    if (count.isNull())
        count = item.value(QStringLiteral("total"));
    if (count.isNull())
        return {};
    return Utils::toText(count)
        + (languageCode == QLatin1String("zh") ? QStringLiteral(" 集全") : QStringLiteral(" قىسىم"));
}

bool KlistState::vipBadge(int cell) const
{
    // The badge appears only on non-box movie rows, never on the more cell.
    return !m_boxForm && m_kind == kMovie && !isMoreCell(cell) && isPaid(item(cell));
}

QString KlistState::episodeBadge(int cell, const QString &languageCode) const
{
    if (m_boxForm || m_kind != kMovie || isMoreCell(cell))
        return {};
    return episodeText(item(cell), languageCode);
}

std::optional<KlistState::Route> KlistState::routeFor(int cell) const
{
    if (!shown())
        return std::nullopt;
    if (m_kind == kSanat)
        return Route{QStringLiteral("/detail"), {{QStringLiteral("id"), item(sanatIndex()).value(QStringLiteral("id"))}}};
    // Returns no route for more cells, which select handles before asking for one.
    if (grid() != Grid::Posters || cell < 0 || cell >= m_items.size())
        return std::nullopt;
    const QVariant id = item(cell).value(QStringLiteral("id"));
    if (m_kind == kMovie)
        return Route{QStringLiteral("/detail"), {{QStringLiteral("id"), id}}};
    if (m_kind == kKiska) {
        return Route{PlatformInfo::isDesktop() ? QStringLiteral("/windowsshortplayer") : QStringLiteral("/shortplayer"),
                     {{QStringLiteral("id"), id}}};
    }
    if (isCollectionKind())
        return Route{QStringLiteral("/qolpantoplamitem"), {{QStringLiteral("id"), id}, {QStringLiteral("type"), m_kind}}};
    return std::nullopt;   // programme cards open nothing
}

QVariantMap KlistState::route(int cell) const
{
    const std::optional<Route> r = routeFor(cell);
    if (!r)
        return {};
    return {{QStringLiteral("name"), r->name}, {QStringLiteral("arguments"), r->arguments}};
}

bool KlistState::select(int cell)
{
    QQmlEngine *engine = qmlEngine(this);
    // The navigator of this object's QML engine, else the global one. Returns false when neither
    // exists.
    Navigator *navigator = engine ? Navigator::forEngine(engine) : Navigator::instance();
    if (!navigator)
        return false;
    return select(cell, *navigator);
}

bool KlistState::select(int cell, Navigator &navigator)
{
    if (isMoreCell(cell)) {
        // The more tile opens nothing itself; it only asks for more pages.
        emit morepages();
        return true;
    }
    const std::optional<Route> r = routeFor(cell);
    // False when the cell has no route or the push fails.
    return r && navigator.push(r->name, r->arguments);
}

void KlistState::focusTile(int cell)
{
    if (m_boxForm || !shown())
        return;
    // In a sanat row the carousel's index is used, not the given cell.
    const int index = m_kind == kSanat ? sanatIndex() : cell;
    if (index < 0 || index >= m_items.size())
        return;
    // The page background follows the focused tile's picture before itemFocus is emitted.
    BgImageManager::instance()->updateBgImage(picture(index));
    emit itemFocus(item(index));
}

void KlistState::hoverTile(int cell)
{
    // Hover reports a tile only for non-box toplam rows.
    if (m_boxForm || m_kind != kToplam || cell < 0 || cell >= m_items.size())
        return;
    emit itemFocus(item(cell));
}
