#include "pages/search/SearchState.h"

#include "Utils/BgImageManager.h"
#include "Utils/Lang.h"
#include "Utils/Local.h"
#include "Utils/LoadingService.h"
#include "Utils/Records.h"
#include "Utils/Request.h"
#include "Utils/Routes.h"
#include "Utils/Translator.h"
#include "platform/FocusHandle.h"
#include "platform/Navigator.h"
#include "platform/PlatformInfo.h"

#include <QTextBoundaryFinder>

namespace {

const QString kTitle = QStringLiteral("title");
const QString kMtitle = QStringLiteral("mtitle");

// Reads the stored "lang" setting, not the translator's current language; a missing setting counts
// as not Chinese.
bool storedChinese() { return Utils::local(QStringLiteral("lang")).value_or(QString()) == QLatin1String("zh"); }

}  // namespace

const QVariantList &SearchState::letterKeys() {
    // Built once on first use. Its order is the order of keys() and of the indices pressKey takes.
    static const QVariantList keys = [] {
        // The vowels first, each with its hamza form, then the consonants.
        static const char16_t vowels[] = {0x0627, 0x06D5, 0x06D0, 0x0649, 0x0648, 0x06C7, 0x06C6, 0x06C8};
        static const char16_t consonants[] = {0x0628, 0x067E, 0x062A, 0x062C, 0x0686, 0x062E, 0x062F, 0x0631,
                                              0x0632, 0x0698, 0x0633, 0x0634, 0x063A, 0x0641, 0x0642, 0x0643,
                                              0x06AF, 0x06AD, 0x0644, 0x0645, 0x0646, 0x06BE, 0x06CB, 0x064A};
        QVariantList list;
        // Each vowel gets an mtitle made of the hamza character followed by the vowel. Consonants
        // get a title only, which is how keys(), pressKey and backspaced tell them apart.
        for (const char16_t v : vowels)
            list.append(QVariantMap{{kTitle, QString(QChar(v))}, {kMtitle, QString(QChar(0x0626)) + QChar(v)}});
        for (const char16_t c : consonants)
            list.append(QVariantMap{{kTitle, QString(QChar(c))}});
        return list;
    }();
    return keys;
}

// Empty text comes back unchanged. When the last two characters equal some key's mtitle they go
// together, so a vowel typed as the first key, which inserts its hamza form, is removed by one
// Backspace.
QString SearchState::backspaced(const QString &text) {
    if (text.isEmpty())
        return text;
    if (text.size() >= 2 && text.at(text.size() - 2) == QChar(0x0626)) {
        const QString pair = text.right(2);
        for (const QVariant &key : letterKeys()) {
            if (key.toMap().value(kMtitle).toString() == pair)
                return text.chopped(2);
        }
    }
    // One character, a surrogate pair (typed on the desktop) included.
    if (text.size() >= 2 && text.at(text.size() - 1).isLowSurrogate() && text.at(text.size() - 2).isHighSurrogate())
        return text.chopped(2);
    return text.chopped(1);
}

SearchState::SearchState(const QVariantMap &, QObject *parent)
    : PageState(parent),
      m_television(PlatformInfo::isTelevision()),
      m_results(new RecordListModel({"picture", "caption", "vip", "episodes"}, this)),
      m_resultFocus(new FocusHandle(this)) {
    // A locale change re-emits storedLangChanged for the space and clear labels. It also rebuilds
    // the tiles from m_items, because the episodes suffix depends on the language.
    connect(Translator::instance(), &Translator::localeChanged, this, [this] {
        emit storedLangChanged();
        m_results->replaceRecords(decorate(m_items));
    });
}

SearchState::~SearchState() { m_resultFocus->dispose(); }

QVariantList SearchState::keys() const {
    QVariantList keys;
    for (const QVariant &key : letterKeys()) {
        const QVariantMap map = key.toMap();
        // A vowel key is labelled with its hamza form and a consonant with its letter. The ten
        // digits 0 to 9 follow, giving 32 + 10 keys.
        keys.append(QVariantMap{{QStringLiteral("label"), map.value(map.contains(kMtitle) ? kMtitle : kTitle)},
                                {QStringLiteral("kind"), QStringLiteral("letter")}});
    }
    for (int d = 0; d <= 9; ++d)
        keys.append(QVariantMap{{QStringLiteral("label"), QString::number(d)}, {QStringLiteral("kind"), QStringLiteral("digit")}});
    return keys;
}

QString SearchState::hint() const { return QStringLiteral("فىلىم نامى ياكى باش ھەرىپنى كىرگۈزۈڭ"); }

QString SearchState::spaceLabel() const { return storedChinese() ? QStringLiteral("空格") : QStringLiteral("بوشلۇق"); }

QString SearchState::clearLabel() const { return storedChinese() ? QStringLiteral("清理") : QStringLiteral("تازلاش"); }

void SearchState::setText(const QString &text) {
    if (text != m_text) {
        m_text = text;
        emit textChanged();
    }
    // The search runs even when the text is unchanged, so setting the same text again asks for
    // page 1 anew. An empty text resets the results instead.
    search(1);
}

void SearchState::pressKey(int index) {
    const QVariantList letters = letterKeys();
    // Indices below letters.size() are letters and the next ten are digits, so with 32 letters
    // index 35 appends "3". Any other index is ignored.
    if (index < 0 || index >= letters.size() + 10)
        return;
    if (index >= letters.size()) {
        setText(m_text + QString::number(index - letters.size()));
        return;
    }
    const QVariantMap key = letters.at(index).toMap();
    // The hamza form only at the very start of the text.
    setText(m_text + key.value(m_text.isEmpty() && key.contains(kMtitle) ? kMtitle : kTitle).toString());
}

void SearchState::pressSpace() { setText(m_text + QLatin1Char(' ')); }

void SearchState::pressBackspace() {
    if (m_text.isEmpty())
        return;
    setText(backspaced(m_text));
}

void SearchState::backspaceKey() {
    // On television the on-screen rule applies, so a hamza pair goes as one.
    if (m_television) {
        pressBackspace();
        return;
    }
    if (m_text.isEmpty())
        return;
    // On desktop the last grapheme cluster goes, so a letter with combining marks goes whole. A
    // boundary of -1 is clamped to 0 by max.
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, m_text);
    graphemes.toEnd();
    const QString text = m_text.left(std::max<qsizetype>(0, graphemes.toPreviousBoundary()));
    emit fieldTextSet(text);
    setText(text);
}

void SearchState::pressClear() {
    if (!m_text.isEmpty()) {
        m_text.clear();
        emit textChanged();
    }
    resetResults();
}

void SearchState::fieldChanged(const QString &text) {
    // The same text is skipped only once a page has arrived. While m_loaded is 0 it is searched
    // again, so an echo of the current text after a failed first page retries it.
    if (text == m_text && m_loaded > 0)
        return;
    setText(text);
}

void SearchState::submit() {
    // Enter only moves focus to the results, and only when there are some; it sends no request.
    if (m_results->count() > 0)
        m_resultFocus->requestFocus();
}

void SearchState::clearField() {
    pressClear();
    emit fieldCleared();
}

void SearchState::resetResults() {
    // Replies still on their way are for an older text.
    ++m_latestRequest;
    m_items.clear();
    m_results->setRecords({});
    if (m_loaded != 0) {
        m_loaded = 0;
        emit pageNumberChanged();
    }
    setLoading(false);
}

void SearchState::search(int page) {
    if (m_text.isEmpty()) {
        resetResults();
        return;
    }
    // A new first page sets m_loaded to 0 before its reply arrives, so fieldChanged treats the
    // same text as not yet searched until a page comes.
    if (page <= 1 && m_loaded != 0) {
        m_loaded = 0;
        emit pageNumberChanged();
    }
    setLoading(true);
    const quint64 request = ++m_latestRequest;
    Utils::Krequest(guard(), QStringLiteral("Index/sereachInfo"),
                    Utils::FormBody{{QStringLiteral("value"), m_text}, {QStringLiteral("page"), page}},
                    [this, request, page](const QVariant &reply) { applyReply(request, page, reply); });
}

void SearchState::applyReply(quint64 request, int page, const QVariant &reply) {
    // A reply to a text or page that is no longer the latest request.
    if (request != m_latestRequest)
        return;
    // Loading ends for the newest reply even when that reply has no list, so scrolled can ask for
    // the same page again at the next end.
    setLoading(false);
    const QVariant data = Utils::replyData(reply);
    const QVariant list = data.typeId() == QMetaType::QVariantMap ? data.toMap().value(QStringLiteral("list")) : QVariant();
    // A reply without a list leaves the tiles and m_loaded as they were.
    if (list.typeId() != QMetaType::QVariantList)
        return;
    const QVariantList items = Utils::recordList(list);
    // An empty list still counts as a page: the toast is shown, page 1 empties the tiles, and
    // m_loaded moves on.
    if (items.isEmpty())
        LoadingService::toast(Lang::tr(QStringLiteral("munasiwatlikmazmunyok")));
    if (page <= 1) {
        // Tiles whose title stays keep their delegate; the others change in place.
        m_items = items;
        m_results->replaceRecords(decorate(m_items));
        emit scrollToTop();
    } else {
        m_items += items;
        m_results->appendRecords(decorate(items));
    }
    // Only this line moves m_loaded. For example, after page 2 arrives, the next end of scrolling
    // asks for page 3.
    if (m_loaded != page) {
        m_loaded = page;
        emit pageNumberChanged();
    }
}

QVariantList SearchState::decorate(const QVariantList &items) const {
    const bool chinese = Translator::instance()->languageCode() == QLatin1String("zh");
    QVariantList records;
    records.reserve(items.size());
    for (const QVariant &item : items) {
        QVariantMap entry = item.toMap();
        // qisim_count wins over total when both are present. With neither, the episodes text is
        // empty; a count of 12 becomes "12" plus a suffix chosen by the translator's language.
        const bool hasCount = entry.contains(QStringLiteral("qisim_count")) || entry.contains(QStringLiteral("total"));
        const QVariant count = entry.contains(QStringLiteral("qisim_count")) ? entry.value(QStringLiteral("qisim_count"))
                                                                              : entry.value(QStringLiteral("total"));
        entry.insert(QStringLiteral("picture"), Utils::toText(entry.value(QStringLiteral("img"))));
        // Always the Uyghur title, whatever the language.
        entry.insert(QStringLiteral("caption"), Utils::toText(entry.value(kTitle)));
        entry.insert(QStringLiteral("vip"), Utils::toInt(entry.value(QStringLiteral("pul"))) > 0);
        entry.insert(QStringLiteral("episodes"),
                     hasCount ? Utils::toText(count) + (chinese ? QStringLiteral(" 集全") : QStringLiteral(" قىسىم"))
                              : QString());
        records.append(entry);
    }
    return records;
}

void SearchState::scrolled(qreal position, qreal maxExtent) {
    // No paging while a request is on its way, with no text, or with no tiles.
    if (m_loading || m_text.isEmpty() || m_results->count() == 0)
        return;
    // Only the exact end of the range.
    if (position == maxExtent)
        search(m_loaded + 1);
}

void SearchState::tileFocused(int index) {
    // The background follows the focused tile's raw img value, not the decorated picture text.
    BgImageManager::instance()->updateBgImage(m_results->get(index).value(QStringLiteral("img")));
}

void SearchState::openTile(int index) {
    const QVariantMap item = m_results->get(index);
    if (item.isEmpty())
        return;
    if (Navigator *nav = navigator())
        nav->push(QStringLiteral("/detail"), TitleArgs::make(item.value(QStringLiteral("id"))));
}

void SearchState::setLoading(bool on) {
    if (m_loading == on)
        return;
    m_loading = on;
    emit loadingChanged();
}
