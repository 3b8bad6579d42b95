/*
 * Shows one of three record lists, chosen by the route's "type": favourites, short dramas, or by
 * default the watch history. Pages load one at a time, on construction and when scrolling nears
 * the end. A reply is used only if its "data" holds a list; short dramas take theirs from
 * "data"."kiska". The empty notice asks guests to sign in, and it is signalled again whenever
 * loading, the count, the locale or the global store changes.
 */
#include "pages/common/CommonState.h"

#include "Utils/BgImageManager.h"
#include "Utils/Controller.h"
#include "Utils/Translator.h"
#include "Utils/Local.h"
#include "Utils/Records.h"
#include "Utils/Request.h"
#include "Utils/Routes.h"
#include "platform/Navigator.h"
#include "platform/PlatformInfo.h"

namespace {
const QString kFavourites = QStringLiteral("saklanma");
const QString kShortDramas = QStringLiteral("duanju");
}  // namespace

CommonState::CommonState(const QVariantMap &arguments, QObject *parent)
    : PageState(parent),
      m_kind(Utils::toText(arguments.value(QStringLiteral("type")))),
      m_entries(new RecordListModel({"picture", "nameUg", "nameZh"}, this)) {
    // emptyNotice reads all of these, so each change re-signals it.
    connect(this, &CommonState::loadingChanged, this, &CommonState::emptyNoticeChanged);
    connect(m_entries, &RecordListModel::countChanged, this, &CommonState::emptyNoticeChanged);
    connect(Translator::instance(), &Translator::localeChanged, this, &CommonState::emptyNoticeChanged);
    if (Controller *controller = Utils::Commoncontroller())
        connect(controller, &Controller::storeChanged, this, &CommonState::emptyNoticeChanged);
    getdata();
}

bool CommonState::shortDramas() const { return m_kind == kShortDramas; }

QString CommonState::pathFor(const QString &kind) {
    if (kind == kFavourites)
        return QStringLiteral("member/GetUserLike");
    if (kind == kShortDramas)
        return QStringLiteral("tv/gethome");
    // Any other kind, including an empty one, reads the watch history.
    return QStringLiteral("member/GetUserView");
}

QString CommonState::titleFor(const QString &kind, const QString &storedLang) {
    const bool chinese = storedLang == QLatin1String("zh");
    if (kind == kFavourites)
        return chinese ? QStringLiteral("收藏记录") : QStringLiteral("ساقلىغانلىرىم");
    if (kind == kShortDramas)
        return chinese ? QStringLiteral("短剧") : QStringLiteral("قىسقا تىياتىرلار");
    return chinese ? QStringLiteral("观看记录") : QStringLiteral("كۆرگەنلىرىم");
}

QString CommonState::emptyNotice() const {
    // No notice for short dramas, while loading, or once there are entries.
    if (shortDramas() || m_loading || m_entries->count() > 0)
        return {};
    const Controller *controller = Utils::Commoncontroller();
    // A user counts as a guest when there is no controller or "userInfo" is not a map.
    const bool guest = !controller || (*controller)[QStringLiteral("userInfo")].typeId() != QMetaType::QVariantMap;
    if (!guest)
        return {};
    const bool uyghur = Translator::instance()->languageCode() == QLatin1String("ug");
    // Every kind other than favourites gets the watch-history wording.
    if (m_kind == kFavourites)
        return uyghur ? QStringLiteral("ساقلىغانلىرىڭىزنى كۆرۈش ئۈچۈن ئاۋۋال كىرىڭ") : QStringLiteral("登录后可查看收藏记录");
    return uyghur ? QStringLiteral("كۆرگەنلىرىڭىزنى كۆرۈش ئۈچۈن ئاۋۋال كىرىڭ") : QStringLiteral("登录后可查看观看记录");
}

void CommonState::setLoading(bool on) {
    if (on == m_loading)
        return;
    m_loading = on;
    emit loadingChanged();
}

void CommonState::getdata() {
    // One request at a time; further calls while it is out do nothing.
    if (m_loading)
        return;
    setLoading(true);
    // The title follows the stored "lang" at each load, not the translator's locale.
    const QString title = titleFor(m_kind, Utils::local(QStringLiteral("lang")).value_or(QString()));
    if (title != m_title) {
        m_title = title;
        emit titleChanged();
    }
    // The page is captured so that the reply is placed by the page it answered, not by a later
    // m_page.
    const int page = m_page;
    Utils::Krequest(guard(), pathFor(m_kind), Utils::FormBody{{QStringLiteral("page"), page}},
                    [this, page](const QVariant &reply) {
                        applyPage(page, reply);
                        setLoading(false);
                    });
}

void CommonState::applyPage(int page, const QVariant &reply) {
    // The code is not looked at: a reply that carries the list is used. A reply without it,
    // or with something else in its place, leaves the grid and the page number as they are.
    const QVariantMap envelope = reply.toMap();
    if (!envelope.contains(QStringLiteral("data")))
        return;
    QVariant list = envelope.value(QStringLiteral("data"));
    // The short-drama list sits under "kiska" of a map; any other shape leaves the grid unchanged.
    if (shortDramas())
        list = list.typeId() == QMetaType::QVariantMap ? list.toMap().value(QStringLiteral("kiska")) : QVariant();
    if (list.typeId() != QMetaType::QVariantList)
        return;
    // Page 1 replaces the entries; a later page is appended to a copy of the current records, and
    // setRecords resets the whole model.
    QVariantList rows = page == 1 ? QVariantList() : m_entries->records();
    for (const QVariant &entry : Utils::recordList(list)) {
        QVariantMap row = entry.toMap();
        row.insert(QStringLiteral("picture"), Utils::toText(row.value(QStringLiteral("img"))));
        row.insert(QStringLiteral("nameUg"), Utils::toText(row.value(QStringLiteral("title"))));
        row.insert(QStringLiteral("nameZh"), Utils::toText(row.value(QStringLiteral("title_zh"))));
        rows << row;
    }
    m_entries->setRecords(rows);
    // Example: page 1 arrives, so the next scroll asks for page 2. A reply without a list leaves
    // m_page alone, and that page is asked for again.
    m_page = page + 1;
    emit pageNumberChanged();
}

void CommonState::scrolled(qreal position, qreal maxExtent) {
    if (m_loading || position < maxExtent - kEndDistance)
        return;
    getdata();
}

void CommonState::focusEntry(int index) {
    const QVariantMap entry = m_entries->get(index);
    if (!entry.isEmpty())
        BgImageManager::instance()->updateBgImage(entry.value(QStringLiteral("img")));
}

void CommonState::openEntry(int index) {
    const QVariantMap entry = m_entries->get(index);
    Navigator *nav = navigator();
    if (entry.isEmpty() || !nav)
        return;
    // Short dramas open by "id" in the player that fits the platform; history and favourite
    // entries open the detail page by "vid".
    if (shortDramas()) {
        nav->push(PlatformInfo::isDesktop() ? QStringLiteral("/windowsshortplayer") : QStringLiteral("/shortplayer"),
                  TitleArgs::make(entry.value(QStringLiteral("id"))));
    } else {
        nav->push(QStringLiteral("/detail"), TitleArgs::make(entry.value(QStringLiteral("vid"))));
    }
}
