// The category filter: up to five rows of chips (channel, type, region, year, membership) from
// "tv/KinoCateList", and the titles matching the chosen chips from "tv/KinoCate", page after
// page as the grid scrolls towards its end.
//
// One "tv/KinoCate" request is outstanding at a time. A chip chosen while one is on its way
// empties the grid at once; the outstanding reply is then dropped and page 1 of the current
// choice is asked for. The page number moves on only when a page arrives, so a page that
// failed is asked for again at the next scroll to the end.
#pragma once

#include "platform/PageState.h"
#include "components/RecordListModel.h"

#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>
#include <algorithm>
#include <array>
#include <optional>

class CategorysState : public PageState {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the /category route")
    // The filter rows in their fixed order, each {"type", "items"}; every item is a TitleRef
    // with "label" (its name in the interface language) added. Empty until the lists came.
    Q_PROPERTY(QVariantList filterRows READ filterRows NOTIFY filterRowsChanged)
    // The chosen id per row type: {"qogtur": 0, "tur": 3, ...}.
    Q_PROPERTY(QVariantMap selection READ selection NOTIFY selectionChanged)
    // The titles; roles: picture, caption, vip, episodes (the badge text, empty for none).
    Q_PROPERTY(RecordListModel *results READ results CONSTANT)
    Q_PROPERTY(int pageNumber READ pageNumber NOTIFY pageNumberChanged)
    // A "tv/KinoCate" request is outstanding.
    Q_PROPERTY(bool loading READ loading NOTIFY loadingChanged)
    // False once an empty page came; paging waits for the next choice.
    Q_PROPERTY(bool hasMore READ hasMore NOTIFY hasMoreChanged)
    // The short-drama form: narrower tiles that open the short-drama player.
    Q_PROPERTY(bool shortDrama READ shortDrama CONSTANT)
    Q_PROPERTY(qreal aspectRatio READ aspectRatio CONSTANT)

public:
    static constexpr qreal kLoadAhead = 100;   // logical pixels before the end
    static constexpr int kColumns = 5;
    static inline const std::array<const char *, 5> kRowTypes{"qogtur", "tur", "rayun", "yil", "vip"};
    static inline const std::array<const char *, 5> kFields{"qogid", "turid", "rayunid", "yil_id", "vip"};

    explicit CategorysState(const QVariantMap &arguments = {}, QObject *parent = nullptr);

    // A route argument as a facet id: an integer, or a text of a decimal integer.
    static std::optional<qint64> routeId(const QVariant &value);

    QVariantList filterRows() const { return m_rows; }
    QVariantMap selection() const;
    RecordListModel *results() const { return m_results; }
    int pageNumber() const { return std::max(1, m_loaded); }
    bool loading() const { return m_loading; }
    bool hasMore() const { return m_hasMore; }
    bool shortDrama() const { return m_shortDrama; }
    qreal aspectRatio() const { return m_shortDrama ? 0.65 : 0.68; }
    qint64 selectedId(const QString &type) const;

    // A chip of a row chosen.
    Q_INVOKABLE void selectChip(const QString &type, const QVariantMap &item);
    Q_INVOKABLE bool isSelected(const QString &type, const QVariant &id) const;
    // The grid scrolled: position and the largest position, in logical pixels.
    Q_INVOKABLE void scrolled(qreal position, qreal maxExtent);
    // The next page, unless a page is loading or the end was reached.
    Q_INVOKABLE void loadMore();
    Q_INVOKABLE void tileFocused(int index);
    Q_INVOKABLE void openTile(int index);
    // The filter lists again (Refresh of the scaffold).
    Q_INVOKABLE void refresh();

signals:
    void filterRowsChanged();
    void selectionChanged();
    void pageNumberChanged();
    void loadingChanged();
    void hasMoreChanged();

private:
    void getCategory();
    void loadPage(int page, bool more);
    void applyPage(int page, bool more, const QVariant &reply);
    void setLoading(bool on);
    void setHasMore(bool on);
    void rebuildRowLabels();
    QVariantList decorate(const QVariantList &items) const;

    QVariantMap m_arguments;
    bool m_shortDrama = false;
    QVariantList m_rawRows;
    QVariantList m_rows;
    std::array<qint64, 5> m_selected{};
    QVariantList m_items;
    RecordListModel *m_results;
    // The last page that arrived for the current choice; 0 before the first.
    int m_loaded = 0;
    bool m_loading = false;
    bool m_hasMore = true;
    // "tv/KinoCateList" answered with code 200: titles may be asked for.
    bool m_listsArrived = false;
    // A choice made while a page was on its way: that reply is dropped, then page 1 goes out.
    bool m_reloadWhenIdle = false;
};
