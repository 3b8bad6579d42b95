// The title detail page's behaviour, shared by the desktop page (DetailState) and the
// television page (TvDetailState, which adds its routing by player choice and the preview
// hooks): loading the title with its view record and favourite state, the favourite toggle,
// the reload after a payment ("okvip") or a sign-in and with a related title, the focus
// handles of the episode tiles, and every play request (the access rule, then "/vip" or a
// player route).
//
// Records stay as the server sent them; every number and text of a record is read through
// Utils::toInt/Utils::toText and every list position is checked, so a reply of any shape gives
// the not-found body or an empty list, never a failure.
#pragma once

#include "platform/PageState.h"

#include <QAbstractListModel>
#include <QHash>
#include <QPointer>
#include <QUrl>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>
#include <optional>

class DialogHandle;
class FocusHandle;
class RecordListModel;

// Episode tiles of a title for a view: the grid's cells (at most ten, the tenth the more tile
// above ten episodes) or every episode for the dialog. Roles:
//   index    the episode's position in "qisim" (-1 for the more tile)
//   label    "<index + 1>-قىسىم", or "تىخىمۇ كۆپ" for the more tile
//   paid     the episode's "coin" is 1 or more (views show the mark on the desktop only)
//   isMore   the more tile
class EpisodeListModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Given by the detail page's state")
    Q_PROPERTY(int count READ count NOTIFY countChanged)
public:
    enum Role { IndexRole = Qt::UserRole, LabelRole, PaidRole, IsMoreRole };
    // gridCells: true for the page's grid (min(n, 10) cells), false for every episode.
    explicit EpisodeListModel(bool gridCells, QObject *parent = nullptr);

    int count() const { return rowCount(); }
    // Takes the paid marks of the title's episodes; a list of the same shape changes nothing.
    void setEpisodes(const QVariantList &episodes);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    static QString episodeLabel(int index);
    static const QString &moreLabel();

signals:
    void countChanged();

private:
    bool m_grid;
    QList<bool> m_paid;
};

class DetailState : public PageState {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the /detail route")

    // --- State ----------------------------------------------------------------------------
    // The title shown ("Movie/index"'s "data", a record), or an empty map while none is loaded.
    // A reload keeps the previous record until the new one arrives.
    Q_PROPERTY(QVariantMap detail READ detail NOTIFY detailChanged)
    Q_PROPERTY(bool hasDetail READ hasDetail NOTIFY detailChanged)
    // While true the body is the spinner. True from construction until the first load ends
    // (forever when the arguments carry no "id").
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY isLoadingChanged)
    Q_PROPERTY(bool isFavorite READ isFavorite NOTIFY isFavoriteChanged)
    // The episode tile that last gained the focus (0 at first, never reset); the play action
    // tests this episode. Set through episodeFocused().
    Q_PROPERTY(int focusedEpisode READ focusedEpisode NOTIFY focusedEpisodeChanged)
    // Desktop: the description shows whole instead of three lines. Kept across reloads.
    Q_PROPERTY(bool notesExpanded READ notesExpanded NOTIFY notesExpandedChanged)
    // Television preview (not built yet): the preview may be placed / is running. Both stay
    // false; videoWidth and videoHeight stay 0.
    Q_PROPERTY(bool previewReady READ previewReady NOTIFY previewChanged)
    Q_PROPERTY(bool previewShown READ previewShown NOTIFY previewChanged)
    Q_PROPERTY(double videoWidth READ videoWidth NOTIFY previewChanged)
    Q_PROPERTY(double videoHeight READ videoHeight NOTIFY previewChanged)
    // The variant: the television page routes by "bofag" and draws the television layout.
    Q_PROPERTY(bool television READ isTelevisionVariant CONSTANT)

    // --- Focus handles ---------------------------------------------------------------------
    // The play button's (autofocus) and the first related tile's.
    Q_PROPERTY(FocusHandle *playFocusNode READ playFocusNode CONSTANT)
    Q_PROPERTY(FocusHandle *relatedFocusNode READ relatedFocusNode CONSTANT)
    // The more tile's handle, getFocusNode(9999).
    Q_PROPERTY(FocusHandle *moreFocusNode READ moreFocusNode CONSTANT)

    // --- What the page shows, read from the record (empty texts and lists without one) ----
    // "title" under locale "ug", else "title_zh".
    Q_PROPERTY(QString titleText READ titleText NOTIFY textsChanged)
    // "img".
    Q_PROPERTY(QString posterUrl READ posterUrl NOTIFY detailChanged)
    // The information row's parts in order, each {"text", "separator": bool}: the category's
    // title when "cate" is there, then "/" and the region's title when "rayun" is, then "/"
    // and the year's title when "yil" is (so a row without "cate" starts with "/").
    Q_PROPERTY(QVariantList infoParts READ infoParts NOTIFY textsChanged)
    // The same joined into one text ("cate/rayun/yil"), each title direction-isolated.
    Q_PROPERTY(QString infoText READ infoText NOTIFY textsChanged)
    // Television: "inkas_num" as text, "0" when absent.
    Q_PROPERTY(QString viewCountText READ viewCountText NOTIFY detailChanged)
    // "notes"/"notes_zh" by locale through Utils::fixText, or the variant's fallback text
    // when blank.
    Q_PROPERTY(QString notesText READ notesText NOTIFY textsChanged)
    // Play label by the stored "lang": desktop "播放"/"قويۇش", television "全屏播放"/"چوڭ ئېكران".
    Q_PROPERTY(QString playLabel READ playLabel NOTIFY textsChanged)
    // "issaklanma" while a favourite, else "saklanma", in the locale's table.
    Q_PROPERTY(QString favoriteLabel READ favoriteLabel NOTIFY favoriteLabelChanged)
    // The number of entries of "qisim" (records only); the episode section shows above one.
    Q_PROPERTY(int episodeCount READ episodeCount NOTIFY detailChanged)
    Q_PROPERTY(bool showEpisodeSection READ showEpisodeSection NOTIFY detailChanged)
    // "yigilangini" with "toluk_qisim" ("0" when absent) and the episode count.
    Q_PROPERTY(QString episodeCountText READ episodeCountText NOTIFY textsChanged)
    // The grid's cells and the dialog's tiles (see EpisodeListModel).
    Q_PROPERTY(EpisodeListModel *episodeGridModel READ episodeGridModel CONSTANT)
    Q_PROPERTY(EpisodeListModel *allEpisodesModel READ allEpisodesModel CONSTANT)
    // "munasiwatlik": roles id, img, caption ("title" under "ug", else "title_zh"), vip
    // ("pul" above 0), countText ("qisim_count", else "total", with " قىسىم" or under locale
    // "zh" " 集全"; empty without either), record.
    Q_PROPERTY(RecordListModel *relatedModel READ relatedModel CONSTANT)
    Q_PROPERTY(int relatedCount READ relatedCount NOTIFY detailChanged)
    // Only with a related title, in both variants.
    Q_PROPERTY(bool showRelatedSection READ showRelatedSection NOTIFY detailChanged)
    // Episode dialog: "cate / rayun" by locale (each part only when present, direction-isolated)
    // and the notes by locale through Utils::fixText, or "چۈشەندۈرۈش يوق" when blank.
    Q_PROPERTY(QString dialogCategoryText READ dialogCategoryText NOTIFY textsChanged)
    Q_PROPERTY(QString dialogNotesText READ dialogNotesText NOTIFY textsChanged)

public:
    // The key of the more tile's focus handle.
    static constexpr int kMoreTile = 9999;
    static constexpr int kGridCells = 10;
    static constexpr int kScrollToTopMs = 300;
    // The episode dialog, shown with the properties {"pageState": this state}.
    static const QUrl &episodeDialogUrl();

    // Where a play request for episode `index` of `detail` goes: "/vip" when the episode is
    // paid ("coin" >= 1), the title grants no free time ("VideoFreeTime" <= 0) and the record's
    // "user" is no member ("end_time" < 1, no "user" counting as 0); otherwise none (a player
    // may open). An index outside "qisim" tests coin 0.
    static bool needsMembership(const QVariantMap &detail, int index);

    explicit DetailState(const QVariantMap &arguments = {}, QObject *parent = nullptr);
    ~DetailState() override;

    QVariantMap detail() const { return m_detail; }
    bool hasDetail() const { return m_hasDetail; }
    bool isLoading() const { return m_isLoading; }
    bool isFavorite() const { return m_isFavorite; }
    int focusedEpisode() const { return m_focusedEpisode; }
    bool notesExpanded() const { return m_notesExpanded; }
    bool previewReady() const { return m_previewReady; }
    bool previewShown() const { return m_previewShown; }
    double videoWidth() const { return m_videoWidth; }
    double videoHeight() const { return m_videoHeight; }
    virtual bool isTelevisionVariant() const { return false; }
    // The route arguments of the title shown ({"id"}).
    QVariantMap arguments() const { return m_args; }

    FocusHandle *playFocusNode() const { return m_playFocusNode; }
    FocusHandle *relatedFocusNode() const { return m_relatedFocusNode; }
    FocusHandle *moreFocusNode() { return getFocusNode(kMoreTile); }

    QString titleText() const;
    QString posterUrl() const;
    QVariantList infoParts() const;
    QString infoText() const;
    QString viewCountText() const;
    QString notesText() const;
    QString playLabel() const;
    QString favoriteLabel() const;
    int episodeCount() const;
    bool showEpisodeSection() const { return episodeCount() > 1; }
    QString episodeCountText() const;
    EpisodeListModel *episodeGridModel() const { return m_gridModel; }
    EpisodeListModel *allEpisodesModel() const { return m_allEpisodesModel; }
    RecordListModel *relatedModel() const { return m_relatedModel; }
    int relatedCount() const;
    bool showRelatedSection() const;
    QString dialogCategoryText() const;
    QString dialogNotesText() const;

    // The handle of episode tile `index` (9999: the more tile), made on first use and kept for
    // the page's life.
    Q_INVOKABLE FocusHandle *getFocusNode(int index);
    // focusNodes[i] is getFocusNode(i).
    class FocusNodeAccessor {
    public:
        explicit FocusNodeAccessor(DetailState &state) : m_state(state) {}
        FocusHandle *operator[](int index) const { return m_state.getFocusNode(index); }

    private:
        DetailState &m_state;
    };
    FocusNodeAccessor focusNodes() { return FocusNodeAccessor(*this); }

    // Loads the title named by the arguments' "id" (see the .cpp); a later load wins over an
    // earlier one still in flight.
    Q_INVOKABLE void loadDetailData();
    // The favourite button: asks the server to add or remove the title; flips on code 200.
    Q_INVOKABLE void toggleFavorite();
    // Desktop: the description's arrow button.
    Q_INVOKABLE void toggleNotes();
    // An episode tile gained the focus (the more tile does not call this).
    Q_INVOKABLE void episodeFocused(int index);

    // Play requests. The main play action tests and plays the current episode
    // (Controller.qisimIndex, 0 when that lies outside "qisim"); a grid tile plays its episode;
    // a dialog tile closes the dialog first.
    Q_INVOKABLE void play();
    Q_INVOKABLE void playEpisode(int index);
    Q_INVOKABLE void playFromDialog(int index);
    // The more tile: the dialog of every episode over the page. Null when it could not open.
    Q_INVOKABLE DialogHandle *showEpisodeDialog();
    // The membership button: "/vip" (the route guard sends a signed-out user to "/login").
    Q_INVOKABLE void openVip();

    // A related tile: gained the focus (the page background follows its poster); selected
    // (the page reloads in place with that title).
    Q_INVOKABLE void relatedFocused(int index);
    Q_INVOKABLE void reloadWithNewMovie(const QVariant &id);

    // Arrow keys the page gives to the state; each returns true when it moved the focus.
    // Down on an action button: to episode cell 0 when the section shows, else to the first
    // related tile; stays (false) when that tile is not there.
    Q_INVOKABLE bool focusBelowActions();
    // Up on a related tile of the first row: to episode cell 0, else to the play button.
    Q_INVOKABLE bool focusAboveRelated();
    // Down on a top-bar button: the play button, after a zero-length delay.
    Q_INVOKABLE void focusPlayLater();

signals:
    void detailChanged();
    void isLoadingChanged();
    void isFavoriteChanged();
    void focusedEpisodeChanged();
    void notesExpandedChanged();
    void previewChanged();
    void textsChanged();
    void favoriteLabelChanged();
    // The page scrolls its body to the top over kScrollToTopMs (a reload with another title).
    void scrollToTopRequested();
    // A play request opened a route (after the guard: "/login" in place of "/vip").
    void routeOpened(const QString &route, const QVariantMap &arguments);

protected:
    // Where an allowed play request goes, with its arguments. fromTile: an episode tile
    // (grid or dialog) rather than the main play action; previewPos: the preview's position.
    virtual QString playerRoute() const;
    virtual QVariantMap playerArguments(const QString &route, bool fromTile, qint64 previewPos) const;
    // Television preview; nothing on the desktop (and, until the television players land,
    // nothing on television either).
    virtual void initPreviewPlayer(const QVariantMap &detail);
    virtual void reinitPreview();
    virtual void releasePreview();
    // The preview's position in whole seconds, 0 without a preview.
    virtual qint64 previewPosition() const { return 0; }
    // The component of the episode dialog (episodeDialogUrl()).
    virtual QUrl episodeDialogComponent() const { return episodeDialogUrl(); }
    // For the television preview: its two flags and the measured video shape.
    void setPreviewFlags(bool ready, bool shown);
    void setVideoShape(double width, double height);
    bool isDisposed() const { return m_isDisposed; }

private:
    void request(int index, bool fromTile);
    void openRoute(const QString &route, const QVariantMap &arguments);
    void finishLoad(quint64 serial);
    void setLoading(bool loading);
    void setDetail(const QVariantMap &detail);
    void setFavorite(bool favorite);
    // Stores the record's "user" when it is a real one (a "nickName" and an id above 0).
    static void storeUserFrom(const QVariantMap &detail);
    // Sent also for a page that closed before its title came (self then null or closed).
    static void sendViewRecord(QPointer<DetailState> self, quint64 serial, const QVariantMap &detail);
    void dispose();

    QVariantMap m_args;
    QVariantMap m_detail;
    bool m_hasDetail = false;
    bool m_isLoading = true;
    bool m_isFavorite = false;
    int m_focusedEpisode = 0;
    bool m_notesExpanded = false;
    bool m_previewReady = false;
    bool m_previewShown = false;
    double m_videoWidth = 0.0;
    double m_videoHeight = 0.0;
    bool m_isDisposed = false;
    // A sign-in happened over the page: the title loads again once the page shows.
    bool m_reloadWhenShown = false;
    // The newest load; replies of older ones are dropped.
    quint64 m_loadSerial = 0;

    FocusHandle *m_playFocusNode;
    FocusHandle *m_relatedFocusNode;
    QHash<int, FocusHandle *> m_episodeFocusNodes;
    EpisodeListModel *m_gridModel;
    EpisodeListModel *m_allEpisodesModel;
    RecordListModel *m_relatedModel;
    QPointer<DialogHandle> m_episodeDialog;
};
