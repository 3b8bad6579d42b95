#include "DemoCatalogue.h"

#include "CatalogueData.h"
#include "PosterArt.h"

#include <algorithm>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QUrl>

namespace apiserver {

namespace {

using data::Kind;

constexpr int kMaxCachedPictures = 512;

ScriptedReply jsonReply(const QJsonObject &root) {
    ScriptedReply reply;
    reply.body = QJsonDocument(root).toJson(QJsonDocument::Compact);
    reply.contentType = "application/json; charset=utf-8";
    return reply;
}

ScriptedReply envelope(int code, const QString &msg, const QJsonValue &payload) {
    return jsonReply(QJsonObject{{QStringLiteral("code"), code},
                                 {QStringLiteral("msg"), msg},
                                 {QStringLiteral("data"), payload}});
}

QString text(const char *utf8) {
    return QString::fromUtf8(utf8);
}

// Form fields of the query and of a form-encoded body (GET bodies included).
QHash<QString, QString> formFields(const ReceivedRequest &request) {
    QHash<QString, QString> fields;
    const auto parse = [&fields](QByteArray encoded) {
        encoded.replace('+', ' ');
        for (const QByteArray &pair : encoded.split('&')) {
            if (pair.isEmpty())
                continue;
            const qsizetype eq = pair.indexOf('=');
            const QString key = QUrl::fromPercentEncoding(pair.left(eq < 0 ? pair.size() : eq));
            fields.insert(key, eq < 0 ? QString() : QUrl::fromPercentEncoding(pair.mid(eq + 1)));
        }
    };
    const qsizetype query = request.target.indexOf('?');
    if (query >= 0)
        parse(request.target.mid(query + 1));
    parse(request.body);
    return fields;
}

int intField(const QHash<QString, QString> &fields, const QString &key, int fallback) {
    bool ok = false;
    const int value = fields.value(key).trimmed().toInt(&ok);
    return ok ? value : fallback;
}

art::Mood moodOf(Kind kind) {
    return kind == Kind::Cartoon || kind == Kind::Programme ? art::Mood::Bright : art::Mood::Drama;
}

// A made-up title for an id the table does not know, so any poster address gives a picture.
art::Caption inventedCaption(int id) {
    static const char *const adjectives[][2] = {{"ئالتۇن", "金色"}, {"قاراڭغۇ", "黑暗"},
                                                {"يىراق", "遥远"},   {"سىرلىق", "神秘"},
                                                {"ئاخىرقى", "最后的"}, {"كۆك", "蓝色"}};
    static const char *const nouns[][2] = {{"يول", "之路"},  {"چۆل", "荒漠"},   {"تاغلار", "群山"},
                                           {"ناخشا", "之歌"}, {"كېچە", "长夜"}, {"شەھەر", "之城"}};
    const auto &a = adjectives[id % 6];
    const auto &n = nouns[(id / 6) % 6];
    return {text(a[0]) + QLatin1Char(' ') + text(n[0]), text(a[1]) + text(n[1]), text(data::kindLabel(Kind::Film)),
            text("سارۋېك فىلىم ئىستۇدىيىسى")};
}

art::Caption titleCaption(const data::Title &t) {
    return {text(t.title), text(t.titleZh), text(data::kindLabel(t.kind)),
            text("سارۋېك فىلىم ئىستۇدىيىسى") + QStringLiteral(" · %1").arg(t.year)};
}

}  // namespace

DemoCatalogue::DemoCatalogue(const QString &origin) : m_origin(origin) {}

std::optional<ScriptedReply> DemoCatalogue::answer(const ReceivedRequest &request) {
    const QByteArray &path = request.path;
    if (path == "tv/settings")
        return settings();
    if (path == "tv/userUpdate")
        return userUpdate(request);
    if (path == "tv/gethome")
        return home(request);
    if (path == "index/toplaminfo")
        return collectionInfo(request);
    if (path.startsWith('/'))
        return picture(QString::fromUtf8(path));
    return std::nullopt;
}

ScriptedReply DemoCatalogue::settings() const {
    const QJsonObject info{
        {QStringLiteral("tv_bgimg"), m_origin + QStringLiteral("/pictures/background.png")},
        {QStringLiteral("tv_virsion"), QStringLiteral("1.0.4")},
        {QStringLiteral("tv_dowurl"), m_origin + QStringLiteral("/downloads/sarvek-tv-1.0.4.apk")},
        {QStringLiteral("tv_dowtext"),
         QJsonArray{text("1.0.4 نەشرى"), text("باش بەتتىكى كىنولار تېخىمۇ تېز ئېچىلىدۇ"),
                    text("بەزى خاتالىقلار تۈزىتىلدى")}},
        {QStringLiteral("biz"),
         text("سارۋېك TV — ئۆيىڭىزدىكى كىنوخانا. بۇ يەردە كىنو، تېلېۋىزىيە تىياتىرى، قىسقا "
              "تىياتىر ۋە كارتونلارنى ئۇيغۇرچە ۋە خەنزۇچە كۆرەلەيسىز.")},
        {QStringLiteral("biz_zh"),
         text("Sarvek TV —— 您家里的电影院。在这里可以观看维吾尔语和汉语的电影、电视剧、短剧和动漫。")},
        {QStringLiteral("apkUrl"), m_origin + QStringLiteral("/downloads/sarvek-mobile.apk")},
        {QStringLiteral("kefuerwm"), m_origin + QStringLiteral("/pictures/service.png")},
    };
    return envelope(200, QStringLiteral("ok"), info);
}

ScriptedReply DemoCatalogue::userUpdate(const ReceivedRequest &request) const {
    const QString uid = formFields(request).value(QStringLiteral("uid")).trimmed();
    bool ok = false;
    const qint64 id = uid.toLongLong(&ok);
    if (!ok || id <= 0)
        return envelope(400, text("ئىشلەتكۈچى تېپىلمىدى"), QJsonValue::Null);
    const QJsonObject user{
        {QStringLiteral("id"), id},
        {QStringLiteral("nickName"), text("كۆرۈرمەن ") + QString::number(id)},
        {QStringLiteral("avatarUrl"), m_origin + QStringLiteral("/avatars/%1.png").arg(id % 100000)},
        {QStringLiteral("end_time"), 30},
        {QStringLiteral("phone"), QString()},
        {QStringLiteral("web_openid"), QStringLiteral("demo-openid-%1").arg(id)},
    };
    return envelope(200, QStringLiteral("ok"), user);
}

ScriptedReply DemoCatalogue::home(const ReceivedRequest &request) const {
    const auto fields = formFields(request);
    const int page = intField(fields, QStringLiteral("page"), 1);
    const int channelId = intField(fields, QStringLiteral("topactiv"), data::kFrontPage);
    // One page holds the whole sample; later pages are empty so paged lists end.
    const bool firstPage = page <= 1;

    const auto movie = [this](const data::Title &t) {
        QJsonObject item{
            {QStringLiteral("id"), t.id},
            {QStringLiteral("img"), m_origin + QStringLiteral("/posters/%1.png").arg(t.id)},
            {QStringLiteral("title"), text(t.title)},
            {QStringLiteral("title_zh"), text(t.titleZh)},
            {QStringLiteral("pul"), t.price},
        };
        // Films carry no episode count; short dramas give theirs as "total".
        if (t.kind == Kind::ShortDrama)
            item.insert(QStringLiteral("total"), QString::number(t.episodes));
        else if (t.kind != Kind::Film)
            item.insert(QStringLiteral("qisim_count"), t.episodes);
        return item;
    };
    const auto slide = [this](const data::Title &t) {
        return QJsonObject{
            {QStringLiteral("id"), t.id},
            {QStringLiteral("img"), m_origin + QStringLiteral("/banners/%1.png").arg(t.id)},
            {QStringLiteral("url"), t.id},
            {QStringLiteral("title"), text(t.title)},
            {QStringLiteral("title_zh"), text(t.titleZh)},
            {QStringLiteral("Video_Name"), text(t.title)},
            {QStringLiteral("Video_Name_zh"), text(t.titleZh)},
        };
    };
    const auto collection = [this](const data::Collection &c, const char *folder) {
        const QString picture = m_origin + QStringLiteral("/%1/%2.png").arg(QLatin1String(folder)).arg(c.id);
        return QJsonObject{{QStringLiteral("id"), c.id},
                           {QStringLiteral("image"), picture},
                           {QStringLiteral("img"), picture},
                           {QStringLiteral("title"), text(c.title)},
                           {QStringLiteral("title_zh"), text(c.titleZh)}};
    };
    const auto titlesWhere = [&](auto keep) {
        QJsonArray list;
        if (firstPage)
            for (const data::Title &t : data::titles())
                if (keep(t))
                    list.append(movie(t));
        return list;
    };

    // One button per genre the channel's titles have, each opening the category filter.
    const auto genreButtons = [](const data::Channel &channel) {
        static const char *const palette[] = {"1E88E5", "43A047", "8E24AA", "F4511E"};
        QJsonArray buttons;
        for (const data::Genre &g : data::genres()) {
            if (buttons.size() >= 4)
                break;
            const bool used = std::any_of(data::titles().begin(), data::titles().end(), [&](const data::Title &t) {
                return t.kind == channel.kind && t.genre == g.id;
            });
            if (!used)
                continue;
            buttons.append(QJsonObject{
                {QStringLiteral("icons"), QStringLiteral("tur")},
                {QStringLiteral("bgcolor"), QLatin1String(palette[buttons.size()])},
                {QStringLiteral("focuscolor"), QStringLiteral("FFFFFF")},
                {QStringLiteral("title"), text(g.title)},
                {QStringLiteral("title_zh"), text(g.titleZh)},
                {QStringLiteral("pages"), QStringLiteral("category?qogtur=%1&tur=%2").arg(channel.id).arg(g.id)},
            });
        }
        return buttons;
    };

    QJsonArray channelMenu;
    for (const data::Channel &c : data::channels())
        channelMenu.append(QJsonObject{{QStringLiteral("id"), c.id},
                                       {QStringLiteral("title"), text(c.title)},
                                       {QStringLiteral("title_zh"), text(c.titleZh)}});

    QJsonObject home{{QStringLiteral("qogtur"), channelMenu}};
    if (channelId == data::kFrontPage) {
        QJsonArray swiper;
        QJsonArray cates;
        QJsonArray toplam;
        QJsonArray qolpan;
        if (firstPage) {
            for (const data::Title &t : data::titles())
                if (t.recommended && swiper.size() < 6)
                    swiper.append(slide(t));
            int buttonNumber = 0;
            for (const data::CateButton &b : data::cateButtons()) {
                ++buttonNumber;
                QJsonObject button{{QStringLiteral("icons"), text(b.icons)},
                                   {QStringLiteral("bgcolor"), text(b.bgcolor)},
                                   {QStringLiteral("title"), text(b.title)},
                                   {QStringLiteral("title_zh"), text(b.titleZh)},
                                   {QStringLiteral("pages"), text(b.pages)}};
                if (*b.focuscolor)
                    button.insert(QStringLiteral("focuscolor"), text(b.focuscolor));
                if (*b.fontFamly)
                    button.insert(QStringLiteral("fontFamly"), text(b.fontFamly));
                if (b.picture)
                    button.insert(QStringLiteral("bjimg"), m_origin + QStringLiteral("/buttons/%1.png").arg(buttonNumber));
                cates.append(button);
            }
            for (const data::Collection &c : data::compilations())
                toplam.append(collection(c, "covers"));
            for (const data::Collection &c : data::stars())
                qolpan.append(collection(c, "stars"));
        }
        home.insert(QStringLiteral("swiper"), swiper);
        home.insert(QStringLiteral("cates"), cates);
        home.insert(QStringLiteral("tawsiya"), titlesWhere([](const data::Title &t) { return t.recommended; }));
        home.insert(QStringLiteral("toplam"), toplam);
        home.insert(QStringLiteral("jin_yigi"), titlesWhere([](const data::Title &t) { return t.updatedToday; }));
        home.insert(QStringLiteral("qolpan"), qolpan);
        const auto ofKind = [&](Kind kind) {
            return titlesWhere([kind](const data::Title &t) { return t.kind == kind; });
        };
        home.insert(QStringLiteral("kino"), ofKind(Kind::Film));
        home.insert(QStringLiteral("kiska"), ofKind(Kind::ShortDrama));
        home.insert(QStringLiteral("tiyatir"), ofKind(Kind::Series));
        home.insert(QStringLiteral("kartun"), ofKind(Kind::Cartoon));
        return envelope(200, QStringLiteral("ok"), home);
    }

    const data::Channel *channel = nullptr;
    for (const data::Channel &c : data::channels())
        if (c.id == channelId && c.hasTitles)
            channel = &c;
    QJsonArray swiper;
    QJsonArray sections;
    QJsonArray recommended;
    QJsonArray cates;
    if (channel && firstPage) {
        cates = genreButtons(*channel);
        const Kind kind = channel->kind;
        for (const data::Title &t : data::titles()) {
            if (t.kind != kind)
                continue;
            recommended.append(movie(t));
            if (swiper.size() < 3)
                swiper.append(slide(t));
        }
        for (const data::Genre &g : data::genres()) {
            QJsonArray list;
            for (const data::Title &t : data::titles())
                if (t.kind == kind && t.genre == g.id)
                    list.append(movie(t));
            if (!list.isEmpty())
                sections.append(QJsonObject{{QStringLiteral("id"), g.id},
                                            {QStringLiteral("title"), text(g.title)},
                                            {QStringLiteral("title_zh"), text(g.titleZh)},
                                            {QStringLiteral("list"), list}});
        }
    }
    home.insert(QStringLiteral("swiper"), swiper);
    home.insert(QStringLiteral("cates"), cates);
    home.insert(QStringLiteral("tawsiya"), recommended);
    home.insert(QStringLiteral("list"), sections);
    return envelope(200, QStringLiteral("ok"), home);
}

ScriptedReply DemoCatalogue::collectionInfo(const ReceivedRequest &request) const {
    const auto fields = formFields(request);
    const int id = intField(fields, QStringLiteral("id"), 0);
    const bool star = fields.value(QStringLiteral("type")) == QLatin1String("qolpan");
    const data::Collection *c = star ? data::findStar(id) : data::findCompilation(id);
    if (!c)
        return envelope(400, text("توپلام تېپىلمىدى"), QJsonValue::Null);

    QJsonArray movies;
    for (const int titleId : c->titles) {
        const data::Title *t = titleId ? data::findTitle(titleId) : nullptr;
        if (!t)
            continue;
        QJsonObject item{
            {QStringLiteral("id"), t->id},
            {QStringLiteral("img"), m_origin + QStringLiteral("/posters/%1.png").arg(t->id)},
            {QStringLiteral("title"), text(t->title)},
            {QStringLiteral("title_zh"), text(t->titleZh)},
            {QStringLiteral("pul"), t->price},
        };
        if (t->kind != Kind::Film)
            item.insert(QStringLiteral("qisim_count"), t->episodes);
        movies.append(item);
    }
    const QString picture =
        m_origin + QStringLiteral("/%1/%2.png").arg(star ? QStringLiteral("stars") : QStringLiteral("covers")).arg(c->id);
    const QJsonObject info{
        {QStringLiteral("id"), c->id},
        {QStringLiteral("image"), picture},
        {QStringLiteral("title"), text(c->title)},
        {QStringLiteral("title_zh"), text(c->titleZh)},
        {QStringLiteral("desc"), text(c->title) + text(" — تاللانغان ئەسەرلەر توپلىمى. ھەر بىر ئەسەرنى "
                                                         "ئۇيغۇرچە ۋە خەنزۇچە كۆرەلەيسىز.")},
        {QStringLiteral("desc_zh"), text(c->titleZh) + text("——精选作品合集，每部作品都可以用维吾尔语和汉语观看。")},
        {QStringLiteral("movie"), movies},
    };
    return envelope(200, QStringLiteral("ok"), info);
}

std::optional<ScriptedReply> DemoCatalogue::picture(const QString &path) {
    auto cached = m_pictures.constFind(path);
    if (cached == m_pictures.cend()) {
        static const QRegularExpression pattern(
            QStringLiteral("^/(posters|banners|covers|stars|avatars|buttons)/([0-9]{1,9})\\.png$"));
        QImage image;
        if (path == QLatin1String("/pictures/background.png")) {
            image = art::background();
        } else if (path == QLatin1String("/pictures/service.png")) {
            image = art::serviceCard();
        } else if (const auto m = pattern.match(path); m.hasMatch()) {
            const QString folder = m.captured(1);
            const int id = m.captured(2).toInt();
            if (folder == QLatin1String("posters") || folder == QLatin1String("banners")) {
                const data::Title *t = data::findTitle(id);
                const art::Caption caption = t ? titleCaption(*t) : inventedCaption(id);
                const art::Mood mood = t ? moodOf(t->kind) : art::Mood::Drama;
                image = folder == QLatin1String("posters") ? art::poster(id, mood, caption)
                                                           : art::banner(id, mood, caption);
            } else if (folder == QLatin1String("covers")) {
                const data::Collection *c = data::findCompilation(id);
                image = art::cover(id, c ? art::Caption{text(c->title), text(c->titleZh), {}, {}}
                                         : inventedCaption(id));
            } else if (folder == QLatin1String("stars")) {
                image = art::portrait(id);
            } else if (folder == QLatin1String("buttons")) {
                image = art::banner(id * 7 + 3, art::Mood::Bright, art::Caption{}, QSize(480, 160));
            } else {
                image = art::avatar(id);
            }
        }
        if (image.isNull())
            return std::nullopt;
        if (m_pictures.size() >= kMaxCachedPictures)
            m_pictures.clear();
        cached = m_pictures.insert(path, art::toPng(image));
    }
    ScriptedReply reply;
    reply.body = *cached;
    reply.contentType = "image/png";
    reply.extraHeaders = {{"Cache-Control", "public, max-age=86400"}};
    return reply;
}

}  // namespace apiserver
