// The programmes screen (channel 70): its own top bar, a carousel of large cards that advances
// every 4 s, a bar of category chips (the all-titles chip first) that switch the grid as they
// receive the focus, a heading and a six-column grid of the chosen category's titles.
#pragma once

#include "components/RecordListModel.h"
#include "platform/PageState.h"

#include <QList>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

class FocusHandle;
class ServiceTimer;

class ProgramsState : public PageState {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the /programs route")
    Q_PROPERTY(bool loading READ loading NOTIFY loadingChanged)
    // The carousel's cards; roles: picture, nameUg, nameZh.
    Q_PROPERTY(RecordListModel *cardModel READ cardModel CONSTANT)
    Q_PROPERTY(int currentSwiperIndex READ currentSwiperIndex NOTIFY currentSwiperIndexChanged)
    // How long the carousel takes to reach currentSwiperIndex: 500 ms for the advance, 400 ms
    // for the keys, 0 for a move the view reported itself.
    Q_PROPERTY(int swiperMoveMs READ swiperMoveMs NOTIFY currentSwiperIndexChanged)
    // The chips, the all-titles chip first; roles: nameUg, nameZh, pictogram (0 to 11),
    // handle (the chip's FocusHandle).
    Q_PROPERTY(RecordListModel *chipModel READ chipModel CONSTANT)
    Q_PROPERTY(int selectedIndex READ selectedIndex NOTIFY selectedIndexChanged)
    // The grid's titles; roles: picture, nameUg, nameZh.
    Q_PROPERTY(RecordListModel *contentModel READ contentModel CONSTANT)
    Q_PROPERTY(FocusHandle *swiperFocusNode READ swiperFocusNode CONSTANT)
    // The carousel's watch label by the stored language.
    Q_PROPERTY(QString watchLabel READ watchLabel CONSTANT)
public:
    static constexpr qint64 kChannel = 70;
    static constexpr int kAdvancePeriodMs = 4000;
    static constexpr int kAdvanceMs = 500;
    static constexpr int kKeyMoveMs = 400;
    static constexpr int kPictograms = 12;

    explicit ProgramsState(const QVariantMap &arguments = {}, QObject *parent = nullptr);
    ~ProgramsState() override;

    bool loading() const { return m_loading; }
    RecordListModel *cardModel() const { return m_cards; }
    QVariantList swiperCards() const { return m_cards->records(); }
    int currentSwiperIndex() const { return m_currentSwiperIndex; }
    int swiperMoveMs() const { return m_swiperMoveMs; }
    RecordListModel *chipModel() const { return m_chips; }
    QVariantList categories() const { return m_categories; }
    int selectedIndex() const { return m_selectedIndex; }
    RecordListModel *contentModel() const { return m_content; }
    QVariantList contentList() const { return m_content->records(); }
    FocusHandle *swiperFocusNode() const { return m_swiperFocusNode; }
    QList<FocusHandle *> categoryFocusNodes() const { return m_categoryFocusNodes; }
    QString watchLabel() const;

    // The heading: the selected chip's name in the language of languageCode.
    Q_INVOKABLE QString sectionTitle(const QString &languageCode) const;

    // `_selectCategory`.
    Q_INVOKABLE void selectCategory(int index);
    // A chip gained the focus: it becomes the selected one.
    Q_INVOKABLE void chipFocused(int index);
    // `_swiperNext` / `_swiperPrev`.
    Q_INVOKABLE void swiperNext();
    Q_INVOKABLE void swiperPrev();
    // The carousel's view settled on a card by itself (a drag).
    Q_INVOKABLE void setCurrentSwiperIndex(int index);
    // A key on the carousel (a Qt key code); true when consumed.
    Q_INVOKABLE bool carouselKey(int qtKey);
    // A card of the carousel or the grid: "/detail" with its "id".
    Q_INVOKABLE void openCard(int index);
    Q_INVOKABLE void openContent(int index);
    Q_INVOKABLE void focusContent(int index);
    // The top bar's buttons: "back", "home", "member".
    Q_INVOKABLE void barButton(const QString &name);

    bool autoPlay() const { return m_autoPlay; }

signals:
    void loadingChanged();
    void currentSwiperIndexChanged();
    void selectedIndexChanged();

private:
    void loadData();
    void updateContent();
    void rebuildChips();
    void moveSwiper(int index, int durationMs);
    void advance();
    void releaseCategoryNodes();

    bool m_loading = true;
    bool m_autoPlay = true;
    int m_currentSwiperIndex = 0;
    int m_swiperMoveMs = 0;
    int m_selectedIndex = 0;
    QVariantList m_categories;
    RecordListModel *m_cards;
    RecordListModel *m_chips;
    RecordListModel *m_content;
    FocusHandle *m_swiperFocusNode;
    QList<FocusHandle *> m_categoryFocusNodes;
    ServiceTimer *m_advance;
};
