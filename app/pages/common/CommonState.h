// One paged grid for three lists: the user's favourites ("saklanma", "member/GetUserLike"), the
// latest short dramas ("duanju", "tv/gethome" with the page alone) and the watch history (any
// other kind, "member/GetUserView"). Page 1 replaces the entries, later pages append; the next
// page is asked for when the grid is scrolled within 100 px of its end. The page number moves
// on only with a page that arrived: a failed page is asked for again at the next scroll there.
#pragma once

#include "components/RecordListModel.h"
#include "platform/PageState.h"

#include <QVariantList>
#include <QtQml/qqmlregistration.h>

class CommonState : public PageState {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the /common route")
    Q_PROPERTY(QString kind READ kind CONSTANT)
    Q_PROPERTY(bool shortDramas READ shortDramas CONSTANT)
    // The bar's text in the stored language, set when a page is asked for.
    Q_PROPERTY(QString title READ title NOTIFY titleChanged)
    // The page asked for next.
    Q_PROPERTY(int pageNumber READ pageNumber NOTIFY pageNumberChanged)
    Q_PROPERTY(bool loading READ loading NOTIFY loadingChanged)
    // The entries; roles: picture, nameUg, nameZh.
    Q_PROPERTY(RecordListModel *entryModel READ entryModel CONSTANT)
    // Why the grid is empty, in the interface language: a guest's favourites and history stay
    // empty until the user signs in. Empty while there are entries, a page is on its way, or
    // nothing is to be said.
    Q_PROPERTY(QString emptyNotice READ emptyNotice NOTIFY emptyNoticeChanged)
    // Cell width : height, 0.65 for short dramas, 0.68 otherwise.
    Q_PROPERTY(qreal cellAspect READ cellAspect CONSTANT)
public:
    static constexpr qreal kEndDistance = 100;

    explicit CommonState(const QVariantMap &arguments = {}, QObject *parent = nullptr);

    QString kind() const { return m_kind; }
    bool shortDramas() const;
    QString title() const { return m_title; }
    int pageNumber() const { return m_page; }
    bool loading() const { return m_loading; }
    RecordListModel *entryModel() const { return m_entries; }
    QVariantList entries() const { return m_entries->records(); }
    qreal cellAspect() const { return shortDramas() ? 0.65 : 0.68; }
    QString emptyNotice() const;

    // The request of a kind: its path.
    static QString pathFor(const QString &kind);
    // Its title for a stored language.
    static QString titleFor(const QString &kind, const QString &storedLang);

    // `getdata`: asks for the current page unless one is on its way.
    Q_INVOKABLE void getdata();
    // A scroll notification of the grid: position and the largest position it can take.
    Q_INVOKABLE void scrolled(qreal position, qreal maxExtent);
    // A cell gained focus: its picture becomes the page background.
    Q_INVOKABLE void focusEntry(int index);
    // A cell was selected: the detail page ("vid") or the short-drama player ("id").
    Q_INVOKABLE void openEntry(int index);

signals:
    void titleChanged();
    void pageNumberChanged();
    void loadingChanged();
    void emptyNoticeChanged();

private:
    void setLoading(bool on);
    void applyPage(int page, const QVariant &reply);

    QString m_kind;
    QString m_title;
    int m_page = 1;
    bool m_loading = false;
    RecordListModel *m_entries;
};
