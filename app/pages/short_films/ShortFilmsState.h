// The short-drama catalogue of one channel: a stacked carousel of up to 20 cards that advances
// every 4 s (resting while the user is on it: focused, pointed at, or gone into a title from
// this screen), the category buttons ("All" and the channel's sections, chosen locally) and the
// grid of the chosen category. The channel's last reply is kept under
// "short_films_cache_" + the channel id and shown at once; the server's reply replaces it.
#pragma once

#include "platform/PageState.h"
#include "components/RecordListModel.h"

#include <QVariant>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

class FocusHandle;
class ServiceTimer;

class ShortFilmsState : public PageState {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the /shortfilms route")
    Q_PROPERTY(qint64 channelId READ channelId CONSTANT)
    Q_PROPERTY(bool hasData READ hasData NOTIFY homeDataChanged)
    Q_PROPERTY(bool loading READ loading NOTIFY loadingChanged)
    // "All" and the sections, each {"id", "label"} (its name in the interface language).
    Q_PROPERTY(QVariantList categories READ categories NOTIFY categoriesChanged)
    Q_PROPERTY(qint64 selectedCategory READ selectedCategory NOTIFY selectedCategoryChanged)
    // The grid; roles: picture, caption, episodes (" قىسىم" text, empty for none).
    Q_PROPERTY(RecordListModel *gridItems READ gridItems CONSTANT)
    // The cards; roles: picture, caption, episodes.
    Q_PROPERTY(RecordListModel *cards READ cards CONSTANT)
    Q_PROPERTY(int currentCard READ currentCard NOTIFY currentCardChanged)
    // The pointer is over the carousel (set by the page).
    Q_PROPERTY(bool carouselPointed READ carouselPointed WRITE setCarouselPointed NOTIFY carouselPointedChanged)
    Q_PROPERTY(FocusHandle *carouselFocus READ carouselFocus CONSTANT)
    Q_PROPERTY(FocusHandle *firstButtonFocus READ firstButtonFocus CONSTANT)
    Q_PROPERTY(FocusHandle *firstCellFocus READ firstCellFocus CONSTANT)

public:
    static constexpr int kMaxCards = 20;
    static constexpr int kAdvanceMs = 4000;
    static constexpr int kGridColumns = 6;

    explicit ShortFilmsState(const QVariantMap &arguments = {}, QObject *parent = nullptr);
    ~ShortFilmsState() override;

    static QString cacheKey(qint64 channel);
    // The cards of a home record: the first 20 recommended titles, else the first 20 of the
    // sections' titles in order.
    static QVariantList cardList(const QVariantMap &homeData);
    // The grid of a category: "All" (0) is the recommended titles followed by every section's,
    // repeats kept; another id is that section's titles.
    static QVariantList gridList(const QVariantMap &homeData, qint64 category);
    // Where card index stands around the current card: {"visible", "x", "y", "width",
    // "height", "scale", "opacity", "z"} in an area areaWidth wide for cards cardWidth by
    // cardHeight at scale 1.
    Q_INVOKABLE static QVariantMap cardLayout(int index, int current, qreal areaWidth, qreal cardWidth, qreal cardHeight);
    // The colour pair of a card: [top, bottom].
    Q_INVOKABLE static QVariantList colourPair(int index);

    qint64 channelId() const { return m_channel; }
    bool hasData() const { return m_hasData; }
    bool loading() const { return m_loading; }
    QVariantList categories() const { return m_categories; }
    qint64 selectedCategory() const { return m_selected; }
    RecordListModel *gridItems() const { return m_grid; }
    RecordListModel *cards() const { return m_cards; }
    int currentCard() const { return m_current; }
    bool carouselPointed() const { return m_carouselPointed; }
    void setCarouselPointed(bool on);
    FocusHandle *carouselFocus() const { return m_carouselFocus; }
    FocusHandle *firstButtonFocus() const { return m_firstButtonFocus; }
    FocusHandle *firstCellFocus() const { return m_firstCellFocus; }

    // The stored copy at once, then the channel from the server.
    Q_INVOKABLE void loadData();
    Q_INVOKABLE void chooseCategory(const QVariant &id);
    // The carousel's keys: bounded steps, and OK.
    Q_INVOKABLE void previousCard();
    Q_INVOKABLE void nextCard();
    Q_INVOKABLE void openCurrentCard();
    Q_INVOKABLE void openGridItem(int index);
    Q_INVOKABLE void cellFocused(int index);
    // The timer's step: the next card, after the last the first; nothing while the carousel
    // rests (carouselResting).
    void advance();
    // The user is on the carousel: it holds the focus or the pointer, or a screen opened from
    // here lies over this one. The card in front then stays the one the user sees or opened;
    // the timer keeps its period and moves on at its first step after.
    bool carouselResting() const;

signals:
    void homeDataChanged();
    void loadingChanged();
    void categoriesChanged();
    void selectedCategoryChanged();
    void currentCardChanged();
    void carouselPointedChanged();

private:
    void parseData(const QVariantMap &data);
    void updateContentList();
    void rebuildLabels();
    void setCurrent(int index);
    void setLoading(bool on);
    void openTitle(const QVariant &id);
    QVariantList decorate(const QVariantList &items, bool card) const;

    qint64 m_channel = 0;
    QVariantMap m_homeData;
    bool m_hasData = false;
    bool m_loading = true;
    QVariantList m_rawCategories;
    QVariantList m_categories;
    qint64 m_selected = 0;
    RecordListModel *m_grid;
    RecordListModel *m_cards;
    int m_current = 0;
    bool m_carouselPointed = false;
    ServiceTimer *m_timer;
    FocusHandle *m_carouselFocus;
    FocusHandle *m_firstButtonFocus;
    FocusHandle *m_firstCellFocus;
};
