#include "pages/detail/DetailState.h"

#include "Utils/BgImageManager.h"
#include "Utils/Controller.h"
#include "Utils/EventBus.h"
#include "Utils/Helpers.h"
#include "Utils/Lang.h"
#include "Utils/Local.h"
#include "Utils/Records.h"
#include "Utils/Request.h"
#include "Utils/Routes.h"
#include "Utils/SignInNotice.h"
#include "Utils/Translator.h"
#include "components/RecordListModel.h"
#include "platform/FocusHandle.h"
#include "platform/Navigator.h"
#include "playback/rules/PlaybackRules.h"

#include <QJsonDocument>
#include <QQmlEngine>
#include <utility>

namespace {

const QString kId = QStringLiteral("id");
const QString kQisim = QStringLiteral("qisim");
const QString kTitle = QStringLiteral("title");
const QString kTitleZh = QStringLiteral("title_zh");
const QString kUserInfo = QStringLiteral("userInfo");
const QString kOkvip = QStringLiteral("okvip");

bool uyghurLocale() { return Translator::instance()->languageCode() == QLatin1String("ug"); }

bool storedChinese() { return Utils::local(QStringLiteral("lang")).value_or(QString()) == QLatin1String("zh"); }

// The record's text pair by the locale: "title" under "ug", else "title_zh" (or "notes").
QString localized(const QVariantMap &record, const QString &ug, const QString &zh) {
    return Utils::toText(record.value(uyghurLocale() ? ug : zh));
}

// A TitleRef's caption by the locale; empty when the field is no record.
QString refTitle(const QVariant &ref) {
    if (ref.typeId() != QMetaType::QVariantMap)
        return QString();
    return localized(ref.toMap(), kTitle, kTitleZh);
}

bool present(const QVariantMap &record, const QString &key) {
    return record.contains(key) && !record.value(key).isNull();
}

bool isBlank(const QString &text) { return text.trimmed().isEmpty(); }

Controller *controller() { return Utils::Commoncontroller(); }

QVariantMap storedUser() {
    Controller *c = controller();
    const QVariant user = c ? (*c)[kUserInfo] : QVariant();
    return user.typeId() == QMetaType::QVariantMap ? user.toMap() : QVariantMap();
}

// Every open detail page, in the order they opened. The bus holds one callback per event name,
// so the pages share one "okvip" entry that reloads each of them and goes with the last page.
struct OpenPages {
    QList<QPointer<DetailState>> pages;
    EventBus::Token token = 0;

    static OpenPages &instance() {
        static OpenPages open;
        return open;
    }

    void add(DetailState *page) {
        pages.removeIf([](const QPointer<DetailState> &p) { return p.isNull(); });
        pages.append(page);
        // (Re)registered on every open: another listener may have taken the name meanwhile.
        token = EventBus::listen(kOkvip, [](const QVariant &) {
            const QList<QPointer<DetailState>> open = OpenPages::instance().pages;
            for (const QPointer<DetailState> &p : open) {
                if (p)
                    p->loadDetailData();
            }
        });
    }

    void remove(DetailState *page) {
        pages.removeIf([page](const QPointer<DetailState> &p) { return p.isNull() || p == page; });
        if (pages.isEmpty())
            EventBus::remove(kOkvip, token);
    }
};

}  // namespace

// ---- EpisodeListModel --------------------------------------------------------------------

EpisodeListModel::EpisodeListModel(bool gridCells, QObject *parent) : QAbstractListModel(parent), m_grid(gridCells) {}

void EpisodeListModel::setEpisodes(const QVariantList &episodes) {
    QList<bool> paid;
    paid.reserve(episodes.size());
    for (const QVariant &episode : episodes)
        paid.append(playback::isPaidEpisode(episode));
    if (paid == m_paid)
        return;
    const int before = rowCount();
    beginResetModel();
    m_paid = std::move(paid);
    endResetModel();
    if (rowCount() != before)
        emit countChanged();
}

int EpisodeListModel::rowCount(const QModelIndex &parent) const {
    if (parent.isValid())
        return 0;
    const int n = int(m_paid.size());
    return m_grid ? std::min(n, DetailState::kGridCells) : n;
}

QVariant EpisodeListModel::data(const QModelIndex &index, int role) const {
    if (!index.isValid() || index.row() < 0 || index.row() >= rowCount())
        return {};
    const int row = index.row();
    const bool more = m_grid && m_paid.size() > DetailState::kGridCells && row == DetailState::kGridCells - 1;
    switch (role) {
    case IndexRole:
        return more ? -1 : row;
    case LabelRole:
        return more ? moreLabel() : episodeLabel(row);
    case PaidRole:
        return !more && m_paid.at(row);
    case IsMoreRole:
        return more;
    default:
        return {};
    }
}

QHash<int, QByteArray> EpisodeListModel::roleNames() const {
    return {{IndexRole, "index"}, {LabelRole, "label"}, {PaidRole, "paid"}, {IsMoreRole, "isMore"}};
}

QString EpisodeListModel::episodeLabel(int index) {
    return QString::number(index + 1) + QStringLiteral("-قىسىم");
}

const QString &EpisodeListModel::moreLabel() {
    static const QString label = QStringLiteral("تىخىمۇ كۆپ");
    return label;
}

// ---- DetailState -------------------------------------------------------------------------

const QUrl &DetailState::episodeDialogUrl() {
    static const QUrl url(QStringLiteral("qrc:/Sarvek/pages/detail/EpisodeDialog.qml"));
    return url;
}

bool DetailState::needsMembership(const QVariantMap &detail, int index) {
    const bool paid = playback::isPaidEpisode(playback::episodeAt(detail, index));
    return paid && !playback::offersTrial(detail) && !playback::isMember(detail.value(QStringLiteral("user")));
}

DetailState::DetailState(const QVariantMap &arguments, QObject *parent)
    : PageState(parent),
      m_args(arguments),
      m_playFocusNode(new FocusHandle(this)),
      m_relatedFocusNode(new FocusHandle(this)),
      m_gridModel(new EpisodeListModel(true, this)),
      m_allEpisodesModel(new EpisodeListModel(false, this)),
      m_relatedModel(new RecordListModel({"id", "img", "caption", "vip", "countText"}, this)) {
    connect(Translator::instance(), &Translator::localeChanged, this, [this] {
        emit textsChanged();
        emit favoriteLabelChanged();
        setDetail(m_detail);   // the related captions follow the locale
    });
    connect(this, &PageState::closed, this, &DetailState::dispose);
    loadDetailData();
    OpenPages::instance().add(this);
    // The record loaded for a guest still names no user after a sign-in over this page: the
    // title loads again, as after a payment, so the new user's membership counts. It waits until
    // the page shows again, as a television preview set up now would play under a player.
    connect(SignInNotice::instance(), &SignInNotice::userSignedIn, this, [this] {
        if (isOnTop())
            loadDetailData();
        else
            m_reloadWhenShown = true;
    });
    connect(this, &PageState::shown, this, [this] {
        if (std::exchange(m_reloadWhenShown, false))
            loadDetailData();
    });
}

DetailState::~DetailState() { dispose(); }

void DetailState::dispose() {
    if (m_isDisposed)
        return;
    m_isDisposed = true;
    OpenPages::instance().remove(this);
    releasePreview();
    for (FocusHandle *handle : std::as_const(m_episodeFocusNodes))
        handle->dispose();
    m_episodeFocusNodes.clear();
}

// ---- loading -----------------------------------------------------------------------------

void DetailState::loadDetailData() {
    if (m_isDisposed)
        return;
    const QVariant id = m_args.value(kId);
    if (id.isNull() || Utils::toText(id).isEmpty())
        return;
    const quint64 serial = ++m_loadSerial;
    setLoading(true);
    const Utils::FormBody body{{QStringLiteral("vid"), Utils::toText(id)}, {QStringLiteral("device"), QStringLiteral("web")}};
    // Not tied to the guard: a load of a page that closed still stores the user it brings.
    QPointer<DetailState> self(this);
    Utils::ApiCall *call = Utils::Krequest(QStringLiteral("Movie/index"), body);
    QObject::connect(call, &Utils::ApiCall::finished, call, [self, serial](const QVariant &reply) {
        const QVariant data = Utils::replyData(reply);
        // A "data" that is no record, or an empty one, counts as none.
        const bool record = Utils::isOk(reply) && data.typeId() == QMetaType::QVariantMap && !data.toMap().isEmpty();
        if (!self || self->m_isDisposed || !self->isOpen()) {
            // The title was seen even though its page went first: the view record still
            // leaves, and the user it brings is still stored (when its answer comes).
            if (record)
                DetailState::sendViewRecord(self, serial, data.toMap());
            return;
        }
        if (serial != self->m_loadSerial)
            return;   // a later load is under way; it alone fills the page
        if (!record) {
            self->finishLoad(serial);
            return;
        }
        const QVariantMap detail = data.toMap();
        // The view record leaves first, so that its round trip overlaps the page building the
        // new body (the spinner waits for both); the server sees the same order of requests.
        DetailState::sendViewRecord(self, serial, detail);
        // A new title starts at its first episode: the current episode of the title seen
        // before is no episode of this one. The same title loaded again (after a payment or a
        // sign-in) keeps the episode the user chose, which stays marked and is the one the play
        // button plays.
        const bool sameTitle = self->m_hasDetail
            && Utils::toText(self->m_detail.value(kId)) == Utils::toText(detail.value(kId));
        if (Controller *c = controller()) {
            c->set(kQisim, 0);
            if (!sameTitle)
                c->setQisimIndex(0);
        }
        self->setDetail(detail);
        self->setFavorite(Utils::toInt(detail.value(QStringLiteral("videolike"))) != 2);
    });
}

void DetailState::sendViewRecord(QPointer<DetailState> self, quint64 serial, const QVariantMap &detail) {
    Utils::FormBody view{{QStringLiteral("vid"), Utils::toText(detail.value(kId))}, {kQisim, 1}};
    const QVariant list = detail.value(kQisim);
    const QVariant first = list.typeId() == QMetaType::QVariantList ? list.toList().value(0) : QVariant();
    const QVariant mid = first.typeId() == QMetaType::QVariantMap ? first.toMap().value(kId) : QVariant();
    if (!mid.isNull())
        view.append({QStringLiteral("mid"), Utils::toText(mid)});
    const QVariantMap user = storedUser();
    if (Utils::toInt(user.value(kId)) > 0)
        view.append({QStringLiteral("uid"), Utils::toText(user.value(kId))});
    Utils::ApiCall *call =
        Utils::Krequest(QStringLiteral("member/UserView"), Utils::FormBody{{QStringLiteral("data"), QVariant::fromValue(view)}});
    QObject::connect(call, &Utils::ApiCall::finished, call, [self, serial, detail](const QVariant &) {
        // The view record's reply is not read; the load goes on whatever it says.
        if (!self || self->m_isDisposed || !self->isOpen()) {
            storeUserFrom(detail);
            return;
        }
        if (serial != self->m_loadSerial)
            return;
        storeUserFrom(detail);
        self->initPreviewPlayer(detail);
        self->finishLoad(serial);
    });
}

void DetailState::storeUserFrom(const QVariantMap &detail) {
    const QVariant user = detail.value(QStringLiteral("user"));
    if (user.typeId() != QMetaType::QVariantMap)
        return;
    const QVariantMap record = user.toMap();
    // Only a real user: a name to show and an id the requests can send.
    if (Utils::toText(record.value(QStringLiteral("nickName"))).isEmpty() || Utils::toInt(record.value(kId)) <= 0)
        return;
    if (Controller *c = controller())
        c->set(kUserInfo, record);
    Utils::local(QStringLiteral("Userinfo"), QStringLiteral("get"),
                 QString::fromUtf8(QJsonDocument::fromVariant(record).toJson(QJsonDocument::Compact)));
}

void DetailState::finishLoad(quint64 serial) {
    if (serial == m_loadSerial)
        setLoading(false);
}

void DetailState::setLoading(bool loading) {
    if (m_isLoading == loading)
        return;
    m_isLoading = loading;
    emit isLoadingChanged();
}

void DetailState::setDetail(const QVariantMap &detail) {
    m_detail = detail;
    m_hasDetail = !detail.isEmpty();
    // Entries that are no record still count as episodes for their positions.
    const QVariant list = detail.value(kQisim);
    const QVariantList raw = list.typeId() == QMetaType::QVariantList ? list.toList() : QVariantList();
    m_gridModel->setEpisodes(raw);
    m_allEpisodesModel->setEpisodes(raw);

    const bool zh = Translator::instance()->languageCode() == QLatin1String("zh");
    QVariantList related;
    for (const QVariant &entry : Utils::recordList(detail.value(QStringLiteral("munasiwatlik")))) {
        QVariantMap item = entry.toMap();
        QVariantMap row;
        row.insert(QStringLiteral("id"), item.value(kId));
        row.insert(QStringLiteral("img"), Utils::toText(item.value(QStringLiteral("img"))));
        row.insert(QStringLiteral("caption"), localized(item, kTitle, kTitleZh));
        row.insert(QStringLiteral("vip"), Utils::toInt(item.value(QStringLiteral("pul"))) > 0);
        QString count;
        const QString countKey = present(item, QStringLiteral("qisim_count")) ? QStringLiteral("qisim_count")
                                                                               : QStringLiteral("total");
        if (present(item, countKey))
            count = Utils::toText(item.value(countKey)) + (zh ? QStringLiteral(" 集全") : QStringLiteral(" قىسىم"));
        row.insert(QStringLiteral("countText"), count);
        row.insert(QStringLiteral("record"), item);
        related.append(row);
    }
    m_relatedModel->setRecords(related);
    emit detailChanged();
    emit textsChanged();
}

void DetailState::setFavorite(bool favorite) {
    if (m_isFavorite == favorite)
        return;
    m_isFavorite = favorite;
    emit isFavoriteChanged();
    emit favoriteLabelChanged();
}

// ---- favourite ---------------------------------------------------------------------------

void DetailState::toggleFavorite() {
    if (!m_hasDetail || m_isDisposed)
        return;
    const QVariantMap user = storedUser();
    if (user.isEmpty())
        return;
    const Utils::FormBody like{{QStringLiteral("vid"), Utils::toText(m_detail.value(kId))},
                               {QStringLiteral("mid"), 0},
                               {QStringLiteral("uid"), Utils::toText(user.value(kId))},
                               {kQisim, 1},
                               {QStringLiteral("status"), m_isFavorite ? 2 : 1}};
    Utils::Krequest(guard(), QStringLiteral("show/UserLike"), Utils::FormBody{{QStringLiteral("data"), QVariant::fromValue(like)}},
                    [this](const QVariant &reply) {
                        if (Utils::isOk(reply))
                            setFavorite(!m_isFavorite);
                    });
}

void DetailState::toggleNotes() {
    m_notesExpanded = !m_notesExpanded;
    emit notesExpandedChanged();
}

// ---- focus -------------------------------------------------------------------------------

FocusHandle *DetailState::getFocusNode(int index) {
    auto it = m_episodeFocusNodes.constFind(index);
    if (it != m_episodeFocusNodes.constEnd())
        return *it;
    auto *handle = new FocusHandle(this);
    QQmlEngine::setObjectOwnership(handle, QQmlEngine::CppOwnership);
    if (m_isDisposed)
        handle->dispose();
    else
        m_episodeFocusNodes.insert(index, handle);
    return handle;
}

void DetailState::episodeFocused(int index) {
    if (index < 0 || index == m_focusedEpisode)
        return;
    m_focusedEpisode = index;
    emit focusedEpisodeChanged();
}

bool DetailState::focusBelowActions() {
    FocusHandle *target = showEpisodeSection() ? getFocusNode(0) : m_relatedFocusNode;
    return target->requestFocus();
}

bool DetailState::focusAboveRelated() {
    FocusHandle *target = showEpisodeSection() ? getFocusNode(0) : m_playFocusNode;
    return target->requestFocus();
}

void DetailState::focusPlayLater() {
    singleShot(0, [this] { m_playFocusNode->requestFocus(); });
}

// ---- play requests -----------------------------------------------------------------------

void DetailState::play() {
    if (!m_hasDetail || m_isDisposed)
        return;
    // The episode marked current is the one played (and tested), not the tile the focus last
    // passed over on its way to the play button.
    const Controller *c = controller();
    const int current = c ? c->qisimIndex() : 0;
    const int index = current >= 0 && current < episodeCount() ? current : 0;
    request(index, false);
}

void DetailState::playEpisode(int index) {
    if (!m_hasDetail || m_isDisposed || index < 0)
        return;
    request(index, true);
}

void DetailState::playFromDialog(int index) {
    if (m_episodeDialog)
        m_episodeDialog->close();
    playEpisode(index);
}

void DetailState::request(int index, bool fromTile) {
    // The preview always plays the first episode: its position is a start for that one only.
    // Play on another (a tile's choice kept across a reload) starts it as its tile would.
    const qint64 position = fromTile || index != 0 ? 0 : previewPosition();
    if (Controller *c = controller())
        c->setQisimIndex(index);
    releasePreview();
    setPreviewFlags(false, m_previewShown);
    if (needsMembership(m_detail, index)) {
        openRoute(QStringLiteral("/vip"), {});
        return;
    }
    const QString route = playerRoute();
    openRoute(route, playerArguments(route, fromTile, position));
}

void DetailState::openRoute(const QString &route, const QVariantMap &arguments) {
    Navigator *nav = navigator();
    PageHandle *handle = nav ? nav->pushRoute(route, arguments) : nullptr;
    if (!handle)
        return;   // nothing opened: no after-step
    connect(handle, &PageHandle::closed, guard(), [this] { reinitPreview(); });
    emit routeOpened(handle->routeName(), arguments);
}

QString DetailState::playerRoute() const { return QStringLiteral("/windowsplayer"); }

QVariantMap DetailState::playerArguments(const QString &, bool, qint64 previewPos) const {
    // The desktop has no preview: "previewPos" is always 0.
    return PlayArgs::make(m_detail, previewPos);
}

DialogHandle *DetailState::showEpisodeDialog() {
    if (!m_hasDetail || m_isDisposed)
        return nullptr;
    Navigator *nav = navigator();
    if (!nav)
        return nullptr;
    if (m_episodeDialog && m_episodeDialog->isOpen())
        return m_episodeDialog;
    m_episodeDialog = nav->showDialog(PageSpec{episodeDialogComponent(), {}}, false,
                                      {{QStringLiteral("pageState"), QVariant::fromValue(static_cast<QObject *>(this))}});
    return m_episodeDialog;
}

void DetailState::openVip() {
    if (Navigator *nav = navigator())
        nav->push(QStringLiteral("/vip"));
}

// ---- related titles ----------------------------------------------------------------------

void DetailState::relatedFocused(int index) {
    const QVariantMap row = m_relatedModel->get(index);
    if (!row.isEmpty())
        BgImageManager::instance()->updateBgImage(row.value(QStringLiteral("img")));
}

void DetailState::reloadWithNewMovie(const QVariant &id) {
    if (m_isDisposed)
        return;
    releasePreview();
    const bool changed = m_previewReady || m_previewShown || m_videoWidth != 0.0 || m_videoHeight != 0.0;
    m_previewReady = false;
    m_previewShown = false;
    m_videoWidth = 0.0;
    m_videoHeight = 0.0;
    if (changed)
        emit previewChanged();
    if (Controller *c = controller()) {
        c->set(kQisim, 0);
        c->setQisimIndex(0);
    }
    m_args = TitleArgs::make(id);
    emit scrollToTopRequested();
    loadDetailData();
}

// ---- preview hooks (the television preview comes with the television players) ------------

void DetailState::initPreviewPlayer(const QVariantMap &) {}
void DetailState::reinitPreview() {}
void DetailState::releasePreview() {}

void DetailState::setPreviewFlags(bool ready, bool shown) {
    if (ready == m_previewReady && shown == m_previewShown)
        return;
    m_previewReady = ready;
    m_previewShown = shown;
    emit previewChanged();
}

void DetailState::setVideoShape(double width, double height) {
    if (width == m_videoWidth && height == m_videoHeight)
        return;
    m_videoWidth = width;
    m_videoHeight = height;
    emit previewChanged();
}

// ---- what the page shows -----------------------------------------------------------------

QString DetailState::titleText() const { return localized(m_detail, kTitle, kTitleZh); }

QString DetailState::posterUrl() const { return Utils::toText(m_detail.value(QStringLiteral("img"))); }

QVariantList DetailState::infoParts() const {
    QVariantList parts;
    const auto add = [&parts](const QString &text, bool separator) {
        parts.append(QVariantMap{{QStringLiteral("text"), text}, {QStringLiteral("separator"), separator}});
    };
    if (present(m_detail, QStringLiteral("cate")))
        add(refTitle(m_detail.value(QStringLiteral("cate"))), false);
    for (const QString &key : {QStringLiteral("rayun"), QStringLiteral("yil")}) {
        if (present(m_detail, key)) {
            add(QStringLiteral("/"), true);
            add(refTitle(m_detail.value(key)), false);
        }
    }
    return parts;
}

QString DetailState::infoText() const {
    // Each title keeps its own direction: a Chinese category beside a Uyghur region must not
    // pull the separators and the year across.
    QString text;
    for (const QVariant &part : infoParts()) {
        const QVariantMap map = part.toMap();
        const QString piece = map.value(QStringLiteral("text")).toString();
        text += map.value(QStringLiteral("separator")).toBool() ? piece : Utils::isolated(piece);
    }
    return text;
}

QString DetailState::viewCountText() const {
    return present(m_detail, QStringLiteral("inkas_num")) ? Utils::toText(m_detail.value(QStringLiteral("inkas_num")))
                                                         : QStringLiteral("0");
}

QString DetailState::notesText() const {
    const QString notes = localized(m_detail, QStringLiteral("notes"), QStringLiteral("notes_zh"));
    if (!isBlank(notes))
        return Utils::fixText(notes);
    return isTelevisionVariant()
        ? QStringLiteral("ئەپ دىتالىمىزنى ئىشلىتىش جەريانىدا مەسلىگە يۇلۇققان بولسىڭىز ئۈستىدىكى باش سۈرىتىڭىزنى چېكىپ مۇلازىم بىلەن ئالاقىلشىڭ، سىزنى رازى قىلىش بىزنىڭ نىشانىمىز!")
        : QStringLiteral("ئەپ دىتالىمىزنى ئىشلىتىش جەريانىدا مەسلىگە يۇلۇققان بولسىڭىز ئۈستىدىكى باش سۈرىتىڭىزنى چېكىپ مۇلازىم بىلەن ئالاقىلشىڭ، 24 سائەت ئىچىدە سىزنىڭ مەسلىڭىزنى تىز سۈرەتتە ھەل قىلىمىز، سىزنى رازى قىلىش بىزنىڭ نىشانىمىز!");
}

QString DetailState::playLabel() const {
    const bool zh = storedChinese();
    if (isTelevisionVariant())
        return zh ? QStringLiteral("全屏播放") : QStringLiteral("چوڭ ئېكران");
    return zh ? QStringLiteral("播放") : QStringLiteral("قويۇش");
}

QString DetailState::favoriteLabel() const {
    return Lang::tr(m_isFavorite ? QStringLiteral("issaklanma") : QStringLiteral("saklanma"));
}

int DetailState::episodeCount() const {
    const QVariant list = m_detail.value(kQisim);
    return list.typeId() == QMetaType::QVariantList ? int(list.toList().size()) : 0;
}

QString DetailState::episodeCountText() const {
    const QString total = present(m_detail, QStringLiteral("toluk_qisim"))
        ? Utils::toText(m_detail.value(QStringLiteral("toluk_qisim")))
        : QStringLiteral("0");
    return Lang::tr(QStringLiteral("yigilangini"), {total, QString::number(episodeCount())});
}

int DetailState::relatedCount() const { return m_relatedModel->count(); }

// A heading over nothing reads as a fault: both variants show the section only with a title in it.
bool DetailState::showRelatedSection() const { return relatedCount() > 0; }

QString DetailState::dialogCategoryText() const {
    QStringList parts;
    if (present(m_detail, QStringLiteral("cate")))
        parts << Utils::isolated(refTitle(m_detail.value(QStringLiteral("cate"))));
    if (present(m_detail, QStringLiteral("rayun")))
        parts << Utils::isolated(refTitle(m_detail.value(QStringLiteral("rayun"))));
    return parts.join(QStringLiteral(" / "));
}

QString DetailState::dialogNotesText() const {
    const QString notes = localized(m_detail, QStringLiteral("notes"), QStringLiteral("notes_zh"));
    return isBlank(notes) ? QStringLiteral("چۈشەندۈرۈش يوق") : Utils::fixText(notes);
}
