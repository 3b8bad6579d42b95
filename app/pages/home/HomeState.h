// The home screen's behaviour: one channel at a time (the front page first), loaded through
// "tv/gethome" with a per-channel cached copy shown at once; the side menu of channels and
// the user panel; the carousel and its 6 s advance; the server's channel buttons; the rows of
// titles; the preview of a focused compilation; and the question asked on Back.
//
// Every record the server sent stays a QVariantMap/QVariantList; numbers and texts of records
// are read through Utils::toInt/Utils::toText, and every list position is kept in range, so a
// reply of any shape shows the cached or empty state instead of failing.
#pragma once

#include "platform/PageState.h"
#include "components/RecordListModel.h"

#include <QAbstractItemModel>
#include <QObject>
#include <QPointer>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>
#include <optional>

class FocusHandle;
class QQuickItem;
class ServiceTimer;

class HomeState : public PageState {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the /home route")
    // Always 1: sent as "page".
    Q_PROPERTY(int pageNumber READ pageNumber NOTIFY pageNumberChanged)
    // The current channel, sent as "topactiv"; 9999 is the front page.
    Q_PROPERTY(qint64 channelId READ channelId NOTIFY channelIdChanged)
    // True from the start of a load without a cached copy until its reply: the content is empty.
    Q_PROPERTY(bool awaitingData READ awaitingData NOTIFY awaitingDataChanged)
    // The record shown (a map), or an empty list while nothing is loaded.
    Q_PROPERTY(QVariant homeData READ homeData NOTIFY homeDataChanged)
    // Whether the content area draws anything: a record is loaded and no load is awaited.
    Q_PROPERTY(bool contentVisible READ contentVisible NOTIFY contentVisibleChanged)
    // The last load failed (or answered something other than a record) with nothing to show:
    // the page shows its no-network view, whose Refresh loads again.
    Q_PROPERTY(bool loadFailed READ loadFailed NOTIFY loadFailedChanged)

    // Side menu: the server's channel list, and the copy in the order the menu shows it, each
    // entry with "caption" (its name in the interface language), "channelNumber" and
    // "picture" (its icon) added.
    Q_PROPERTY(QVariantList channelList READ channelList NOTIFY channelListChanged)
    Q_PROPERTY(QVariantList sideMenu READ sideMenu NOTIFY sideMenuChanged)
    // The side menu as a list model; roles: caption, channelNumber, picture, record.
    Q_PROPERTY(RecordListModel *sideMenuModel READ sideMenuModel CONSTANT)
    // The menu stands at the left edge for a stored "zh", at the right edge otherwise.
    Q_PROPERTY(bool sideMenuOnLeft READ storedChinese NOTIFY storedLangChanged)
    Q_PROPERTY(bool storedChinese READ storedChinese NOTIFY storedLangChanged)

    // User panel, from the global store's "userInfo".
    Q_PROPERTY(bool signedIn READ signedIn NOTIFY userChanged)
    Q_PROPERTY(QString userAvatar READ userAvatar NOTIFY userChanged)
    Q_PROPERTY(QString userIdText READ userIdText NOTIFY userChanged)
    Q_PROPERTY(QString userName READ userName NOTIFY userChanged)
    // The "days of membership left" line; empty when the user has none.
    Q_PROPERTY(QString membershipText READ membershipText NOTIFY userChanged)
    Q_PROPERTY(QString membershipFont READ membershipFont NOTIFY userChanged)

    // Carousel: the entries (each with "picture" added), the raw index, and the index, entry
    // and caption actually shown (-1, an empty map and an empty text while the index lies
    // outside a shorter list).
    Q_PROPERTY(bool hasSwiper READ hasSwiper NOTIFY homeDataChanged)
    Q_PROPERTY(QVariantList swiper READ swiper NOTIFY homeDataChanged)
    // The entries as a list model; roles: picture, record.
    Q_PROPERTY(RecordListModel *swiperModel READ swiperModel CONSTANT)
    Q_PROPERTY(int swiperCount READ swiperCount NOTIFY homeDataChanged)
    Q_PROPERTY(int swiperIndex READ swiperIndex NOTIFY swiperIndexChanged)
    Q_PROPERTY(int currentSlideIndex READ currentSlideIndex NOTIFY slideChanged)
    Q_PROPERTY(QVariantMap currentSlide READ currentSlide NOTIFY slideChanged)
    Q_PROPERTY(QString currentCaption READ currentCaption NOTIFY slideChanged)

    // Channel buttons, each a map: title, caption, fontFamily, fontSize (rpx), hasIcon, icon
    // (glyph of "IconFont"), picture, groundColor, errorColor, focusColor, textShadow,
    // focusNode (the first button's FocusHandle, else null).
    Q_PROPERTY(bool hasCateButtons READ hasCateButtons NOTIFY cateButtonsChanged)
    Q_PROPERTY(QVariantList cateButtons READ cateButtons NOTIFY cateButtonsChanged)
    // The same buttons as a list model, with roles named like the keys above, plus record.
    Q_PROPERTY(RecordListModel *cateButtonModel READ cateButtonModel CONSTANT)

    // Rows of titles, in order, each a map: key, kind, title (translation key or heading),
    // columns, items, ismore, focusNode (a FocusHandle or null).
    Q_PROPERTY(QVariantList rows READ rows NOTIFY rowsChanged)
    // The same rows as a list model (roles named like the keys above) that changes row by
    // row, so a view keeps the rows that stay, and the focus in them.
    Q_PROPERTY(QAbstractItemModel *rowModel READ rowModel CONSTANT)
    // 7 on a desktop window wider than 1200 logical pixels, else 5.
    Q_PROPERTY(int columns READ columns NOTIFY rowsChanged)
    Q_PROPERTY(QVariantList toplamPreview READ toplamPreview NOTIFY rowsChanged)

    // Focus places: the first tile of each row, the first channel button, the thumbnail strip.
    Q_PROPERTY(FocusHandle *recommendFocus READ recommendFocus CONSTANT)
    Q_PROPERTY(FocusHandle *firstButtonFocus READ firstButtonFocus CONSTANT)
    Q_PROPERTY(FocusHandle *toplamFocus READ toplamFocus CONSTANT)
    Q_PROPERTY(FocusHandle *todayFocus READ todayFocus CONSTANT)
    Q_PROPERTY(FocusHandle *qolpanFocus READ qolpanFocus CONSTANT)
    Q_PROPERTY(FocusHandle *kinoFocus READ kinoFocus CONSTANT)
    Q_PROPERTY(FocusHandle *kiskaFocus READ kiskaFocus CONSTANT)
    Q_PROPERTY(FocusHandle *tiyatirFocus READ tiyatirFocus CONSTANT)
    Q_PROPERTY(FocusHandle *kartunFocus READ kartunFocus CONSTANT)
    Q_PROPERTY(FocusHandle *previewFocus READ previewFocus CONSTANT)
    Q_PROPERTY(FocusHandle *stripFocus READ stripFocus CONSTANT)

    // Texts of the exit question, by the stored "lang".
    Q_PROPERTY(QString exitMessage READ exitMessage NOTIFY storedLangChanged)
    Q_PROPERTY(QString exitConfirmText READ exitConfirmText NOTIFY storedLangChanged)
    Q_PROPERTY(QString exitCancelText READ exitCancelText NOTIFY storedLangChanged)
    Q_PROPERTY(QString exitFont READ exitFont NOTIFY storedLangChanged)

public:
    static constexpr qint64 kFrontPage = 9999;
    static constexpr qint64 kProgrammesChannel = 70;
    static constexpr int kCarouselPeriodMs = 6000;
    static constexpr int kWideColumns = 7;
    static constexpr int kNarrowColumns = 5;
    static constexpr int kWideWindow = 1200;
    // A reply whose JSON text is longer than this many bytes is shown but not cached.
    static constexpr qsizetype kMaxCachedReply = 2 * 1024 * 1024;
    // The dialog the Back key opens.
    static const QUrl &exitDialogUrl();

    // What choosing a channel in the side menu does.
    enum class ChannelAction { ShortFilms, Programs, LoadInPlace };
    static ChannelAction channelAction(const QVariantMap &channel);
    // The side menu's short-drama channel; the current channel when the menu has none.
    qint64 shortDramaChannelId() const;
    // The side menu's order of a channel list (the short-drama channel behind the cartoons).
    static QVariantList orderSideMenu(const QVariantList &channels);
    // `_getIconData`: the "IconFont" glyph of a channel button's icon key.
    Q_INVOKABLE static QString iconGlyph(const QString &key);
    // "#AARRGGBB" of six hexadecimal digits RRGGBB, drawn opaque; nothing for any other text.
    static std::optional<QString> parseColor(const QVariant &value);

    explicit HomeState(const QVariantMap &arguments = {}, QObject *parent = nullptr);
    ~HomeState() override;

    int pageNumber() const { return m_pageNumber; }
    qint64 channelId() const { return m_channelId; }
    bool awaitingData() const { return m_awaitingData; }
    QVariant homeData() const { return m_homeData; }
    bool contentVisible() const;
    bool loadFailed() const { return m_loadFailed; }
    QVariantList channelList() const { return m_channelList; }
    QVariantList sideMenu() const;
    RecordListModel *sideMenuModel() const { return m_sideMenuModel; }
    bool storedChinese() const;

    bool signedIn() const;
    QString userAvatar() const;
    QString userIdText() const;
    QString userName() const;
    QString membershipText() const;
    QString membershipFont() const;

    bool hasSwiper() const;
    QVariantList swiper() const;
    RecordListModel *swiperModel() const { return m_swiperModel; }
    int swiperCount() const;
    int swiperIndex() const { return m_swiperIndex; }
    int currentSlideIndex() const;
    QVariantMap currentSlide() const;
    QString currentCaption() const;

    bool hasCateButtons() const;
    QVariantList cateButtons() const;
    RecordListModel *cateButtonModel() const { return m_cateButtonModel; }

    QVariantList rows() const { return m_rows; }
    QAbstractItemModel *rowModel() const;
    int columns() const;
    QVariantList toplamPreview() const { return m_toplamPreview; }

    FocusHandle *recommendFocus() const { return m_recommendFocus; }
    FocusHandle *firstButtonFocus() const { return m_firstButtonFocus; }
    FocusHandle *toplamFocus() const { return m_toplamFocus; }
    FocusHandle *todayFocus() const { return m_todayFocus; }
    FocusHandle *qolpanFocus() const { return m_qolpanFocus; }
    FocusHandle *kinoFocus() const { return m_kinoFocus; }
    FocusHandle *kiskaFocus() const { return m_kiskaFocus; }
    FocusHandle *tiyatirFocus() const { return m_tiyatirFocus; }
    FocusHandle *kartunFocus() const { return m_kartunFocus; }
    FocusHandle *previewFocus() const { return m_previewFocus; }
    FocusHandle *stripFocus() const;

    QString exitMessage() const;
    QString exitConfirmText() const;
    QString exitCancelText() const;
    QString exitFont() const;

    // Loads the current channel: the cached copy at once, the server's reply when it comes.
    Q_INVOKABLE void GetHome();
    // The side menu's select action.
    Q_INVOKABLE void selectChannel(const QVariantMap &channel);

    // Carousel: a thumbnail, the chevrons / arrow keys, the play button.
    Q_INVOKABLE void showSlide(int index);
    Q_INVOKABLE void nextSlide();
    Q_INVOKABLE void previousSlide();
    Q_INVOKABLE void openCurrentSlide();
    // A key pressed on the thumbnail strip (a Qt key code): Left/Right move the highlight that
    // way on the screen (previous/next in reading order), Down
    // goes to the first channel button, Select/Enter open the slide. True when consumed.
    Q_INVOKABLE bool stripKey(int qtKey);
    // The strip gained focus: after the next frame the carousel box scrolls to the top.
    Q_INVOKABLE void revealCarousel(QQuickItem *carouselBox);
    // Up on a channel button over a carousel without entries: the focus moves on as any arrow
    // moves it, over the box, where the strip would have taken it, into the top bar, to its
    // item nearest the button.
    Q_INVOKABLE void passUp(QQuickItem *from, QQuickItem *topBar);

    // A channel button by its position in cateButtons.
    Q_INVOKABLE void selectCateButton(int index);
    // The "more" action of a row by its position in rows.
    Q_INVOKABLE void openMore(int rowIndex);
    // A tile of the row rowKey gained focus.
    Q_INVOKABLE void itemFocused(const QVariantMap &item, const QString &rowKey);
    // `_loadToplamPreview`: the titles of a focused compilation, shown under its row.
    Q_INVOKABLE void loadToplamPreview(const QVariantMap &item);
    // The user panel's sign-in buttons: "wechat" or "phone".
    Q_INVOKABLE void signIn(const QString &type);

    // Back on the home screen: opens the exit question; true when it was the home screen's.
    bool handleBack();
    // The exit question's confirmation: asks the platform to end the program.
    Q_INVOKABLE void confirmExit();

signals:
    void pageNumberChanged();
    void channelIdChanged();
    void awaitingDataChanged();
    void homeDataChanged();
    void contentVisibleChanged();
    void loadFailedChanged();
    void cateButtonsChanged();
    void rowsChanged();
    void channelListChanged();
    void sideMenuChanged();
    void storedLangChanged();
    void userChanged();
    void swiperIndexChanged();
    void slideChanged();
    // Emitted by confirmExit just before the application is asked to quit.
    void exitRequested();

private:
    void applyHomeReply(qint64 channel, const QVariant &reply);
    void setHomeData(const QVariantMap &data);
    void setChannelListFrom(const QVariantMap &data);
    void setAwaitingData(bool awaiting);
    void setLoadFailed(bool failed);
    // The lists the views repeat, made once per change of what they come from.
    void rebuildSwiper();
    void rebuildCateButtons();
    void rebuildSideMenu();
    void setSwiperIndex(int index);
    void carouselTick();
    void rebuildRows();
    QVariantMap userInfo() const;
    QVariantMap data() const;

    int m_pageNumber = 1;
    int m_swiperIndex = 0;
    bool m_awaitingData = false;
    bool m_loadFailed = false;
    qint64 m_channelId = kFrontPage;
    QVariant m_homeData = QVariantList();
    QVariantList m_channelList;
    RecordListModel *m_sideMenuModel;
    RecordListModel *m_swiperModel;
    RecordListModel *m_cateButtonModel;
    QVariantList m_toplamPreview;
    std::optional<qint64> m_previewToplamId;
    QVariantList m_rows;
    int m_columns = kNarrowColumns;

    FocusHandle *m_recommendFocus;
    FocusHandle *m_firstButtonFocus;
    FocusHandle *m_toplamFocus;
    FocusHandle *m_todayFocus;
    FocusHandle *m_qolpanFocus;
    FocusHandle *m_kinoFocus;
    FocusHandle *m_kiskaFocus;
    FocusHandle *m_tiyatirFocus;
    FocusHandle *m_kartunFocus;
    FocusHandle *m_previewFocus;
    ServiceTimer *m_carouselTimer;
    class RowModel;
    RowModel *m_rowModel;
};
