// The content row: a titled grid of poster tiles in one of seven kinds. This is its behaviour
// (what the row shows, how many cells, which badges, what a selection opens); Klist.qml draws
// it, in the row form that an owner's scroll view holds or as a box of its own:
//
//     Klist {
//         kind: "movie"; columns: 7; items: section.list; title: "tuysiya"; ismore: true
//         firstItemFocusNode: state.rowFocus(0)
//         onMorepages: state.openMore(section)
//         onItemFocus: (item) => state.rememberFocus(item)
//     }
#pragma once

#include "components/PagedCarousel.h"
#include "components/RecordListModel.h"

#include <QObject>
#include <QString>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>
#include <optional>

class Navigator;


class KlistState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(int columns READ columns WRITE setColumns NOTIFY changed)
    // Reads back with every text cut to kMaxTileText characters.
    Q_PROPERTY(QVariantList items READ items WRITE setItems NOTIFY changed)
    Q_PROPERTY(QString kind READ kind WRITE setKind NOTIFY changed)
    // Translation key of the heading; empty: no heading.
    Q_PROPERTY(QString title READ title WRITE setTitle NOTIFY changed)
    Q_PROPERTY(bool ismore READ ismore WRITE setIsmore NOTIFY changed)
    Q_PROPERTY(bool centertitle READ centertitle WRITE setCentertitle NOTIFY changed)
    // The box form (the row's own build) instead of the row form of a scroll view.
    Q_PROPERTY(bool boxForm READ boxForm WRITE setBoxForm NOTIFY changed)

    Q_PROPERTY(bool shown READ shown NOTIFY changed)
    Q_PROPERTY(Heading heading READ heading NOTIFY changed)
    Q_PROPERTY(QString headingText READ headingText NOTIFY headingTextChanged)
    Q_PROPERTY(bool moreButton READ moreButton NOTIFY changed)
    Q_PROPERTY(Grid grid READ grid NOTIFY changed)
    Q_PROPERTY(int cellCount READ cellCount NOTIFY changed)
    // The cell numbers 0 .. cellCount - 1, as a fresh list after every change: a view made
    // from it is made anew whenever the row changes.
    Q_PROPERTY(QVariantList cells READ cells NOTIFY changed)
    // The same cells as a list model for the grid, one row per cell; roles: more (the "more"
    // tile), picture, vip (the VIP badge), entry (the item; empty for the "more" tile).
    Q_PROPERTY(RecordListModel *cellModel READ cellModel CONSTANT)
    Q_PROPERTY(MoreTile moreTile READ moreTile NOTIFY changed)
    Q_PROPERTY(int gridColumns READ gridColumns NOTIFY changed)
    Q_PROPERTY(qreal rowSpacing READ rowSpacing NOTIFY changed)
    Q_PROPERTY(qreal columnSpacing READ columnSpacing NOTIFY changed)
    // Cell width : height.
    Q_PROPERTY(qreal cellAspect READ cellAspect NOTIFY changed)
    Q_PROPERTY(qreal insetLeft READ insetLeft NOTIFY changed)
    Q_PROPERTY(qreal insetTop READ insetTop NOTIFY changed)
    Q_PROPERTY(qreal insetRight READ insetRight NOTIFY changed)
    Q_PROPERTY(qreal insetBottom READ insetBottom NOTIFY changed)
    // The carousel kind: the entry shown large, kept inside the list.
    Q_PROPERTY(int sanatIndex READ sanatIndex NOTIFY sanatIndexChanged)
    // The thumbnail strip's controller, shared by every carousel row.
    Q_PROPERTY(PagedCarouselController *sanatController READ sanatController CONSTANT)
public:
    enum class Heading { None, Row, Centred };
    Q_ENUM(Heading)
    // What the row draws below its heading.
    enum class Grid { Nothing, Posters, Carousel };
    Q_ENUM(Grid)
    enum class MoreTile { NoMoreTile, Plain, Circle, Curved, Picture };
    Q_ENUM(MoreTile)

    // Where a selection goes.
    struct Route {
        QString name;
        QVariantMap arguments;
    };

    // The longest server text a tile keeps; a tile shows one or two lines of it.
    static constexpr int kMaxTileText = 200;

    explicit KlistState(QObject *parent = nullptr);

    int columns() const { return m_columns; }
    void setColumns(int columns);
    QVariantList items() const { return m_items; }
    void setItems(const QVariantList &items);
    QString kind() const { return m_kind; }
    void setKind(const QString &kind);
    QString title() const { return m_title; }
    void setTitle(const QString &title);
    bool ismore() const { return m_ismore; }
    void setIsmore(bool on);
    bool centertitle() const { return m_centertitle; }
    void setCentertitle(bool on);
    bool boxForm() const { return m_boxForm; }
    void setBoxForm(bool on);

    // Whether the row shows anything at all (an empty list shows not even its heading).
    bool shown() const;
    Heading heading() const;
    QString headingText() const;
    bool moreButton() const { return shown() && heading() != Heading::None && m_ismore; }
    Grid grid() const;
    int cellCount() const;
    QVariantList cells() const;
    RecordListModel *cellModel() const { return m_cellModel; }
    MoreTile moreTile() const;
    int gridColumns() const;
    qreal rowSpacing() const;
    qreal columnSpacing() const;
    qreal cellAspect() const;
    qreal insetLeft() const;
    qreal insetTop() const;
    qreal insetRight() const;
    qreal insetBottom() const;
    int sanatIndex() const;
    PagedCarouselController *sanatController() const;

    // Cell i: an entry below items().size(), after that the "more" tile.
    Q_INVOKABLE bool isMoreCell(int cell) const;
    Q_INVOKABLE QVariantMap item(int cell) const;
    // The picture a tile shows: "img", "image" for the collection kinds, "cover" for "remin".
    Q_INVOKABLE QString picture(int cell) const;
    // The caption: "title" when languageCode is "ug", else "title_zh"; empty when missing.
    Q_INVOKABLE QString caption(int cell, const QString &languageCode) const;
    // The poster's badges (the row form of "movie" only).
    Q_INVOKABLE bool vipBadge(int cell) const;
    // The episode count followed by " قىسىم", or " 集全" under "zh"; empty: no badge.
    Q_INVOKABLE QString episodeBadge(int cell, const QString &languageCode) const;

    std::optional<Route> routeFor(int cell) const;
    // The route of a selection as {"name", "arguments"}; empty when the cell opens nothing.
    Q_INVOKABLE QVariantMap route(int cell) const;
    // A tile or the "more" tile was selected: opens the cell's route, or asks for the full
    // list (morepages). Returns whether anything happened.
    Q_INVOKABLE bool select(int cell);
    bool select(int cell, Navigator &navigator);
    // A tile gained focus: in the row form the entry becomes the page background and the
    // owner hears itemFocus; the box form and the "more" tile do nothing.
    Q_INVOKABLE void focusTile(int cell);
    // The pointer entered a tile: "toplam" tiles of the row form tell the owner (itemFocus)
    // and leave the background as it is.
    Q_INVOKABLE void hoverTile(int cell);
    // The carousel strip settled on a slide.
    Q_INVOKABLE void setSanatIndex(int index);

    // Price above 0 ("pul" read as a whole decimal number).
    static bool isPaid(const QVariantMap &item);
    static QString episodeText(const QVariantMap &item, const QString &languageCode);

signals:
    void changed();
    void headingTextChanged();
    void sanatIndexChanged();
    void morepages();
    void itemFocus(const QVariantMap &item);

private:
    bool isCollectionKind() const;
    void rebuildCells();

    int m_columns = 5;
    QVariantList m_givenItems;   // as the owner gave them
    QVariantList m_items;        // the same with texts cut to what a tile shows
    QString m_kind;
    QString m_title;
    bool m_ismore = false;
    bool m_centertitle = false;
    bool m_boxForm = false;
    RecordListModel *m_cellModel;
};
