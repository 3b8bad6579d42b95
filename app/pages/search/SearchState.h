// Search: the text typed on the on-screen Uyghur keyboard (television) or in a text field
// (desktop) is sent with "Index/sereachInfo" on every change; the matching titles fill a grid
// that asks for its next page at the exact end of its scroll range.
//
// Several searches may be on their way at once (one per key); only the reply to the latest
// request is applied, so the grid always shows the current text. The page number moves on
// only when a page arrives: a page that failed is asked for again at the next end.
#pragma once

#include "platform/PageState.h"
#include "components/RecordListModel.h"

#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

class FocusHandle;

class SearchState : public PageState {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the /search route")
    Q_PROPERTY(QString text READ text NOTIFY textChanged)
    // The titles; roles: picture, caption, vip, episodes.
    Q_PROPERTY(RecordListModel *results READ results CONSTANT)
    Q_PROPERTY(int pageNumber READ pageNumber NOTIFY pageNumberChanged)
    Q_PROPERTY(bool loading READ loading NOTIFY loadingChanged)
    // The keyboard (television) or the text field (desktop).
    Q_PROPERTY(bool television READ television CONSTANT)
    Q_PROPERTY(int columns READ columns CONSTANT)
    // The 42 keys in reading order, each {"label", "kind": "letter" | "digit"}.
    Q_PROPERTY(QVariantList keys READ keys CONSTANT)
    Q_PROPERTY(QString hint READ hint CONSTANT)
    Q_PROPERTY(QString spaceLabel READ spaceLabel NOTIFY storedLangChanged)
    Q_PROPERTY(QString clearLabel READ clearLabel NOTIFY storedLangChanged)
    // Given to the first result tile.
    Q_PROPERTY(FocusHandle *resultFocus READ resultFocus CONSTANT)

public:
    static constexpr int kTelevisionColumns = 4;
    static constexpr int kDesktopColumns = 6;
    static constexpr int kKeyColumns = 7;

    explicit SearchState(const QVariantMap &arguments = {}, QObject *parent = nullptr);
    ~SearchState() override;

    // The 32 letters: {"title", "mtitle"}, the hamza form on the eight vowels only.
    static const QVariantList &letterKeys();
    // What Backspace leaves of text: a hamza pair at its end goes as one.
    static QString backspaced(const QString &text);

    QString text() const { return m_text; }
    RecordListModel *results() const { return m_results; }
    int pageNumber() const { return std::max(1, m_loaded); }
    bool loading() const { return m_loading; }
    bool television() const { return m_television; }
    int columns() const { return m_television ? kTelevisionColumns : kDesktopColumns; }
    QVariantList keys() const;
    QString hint() const;
    QString spaceLabel() const;
    QString clearLabel() const;
    FocusHandle *resultFocus() const { return m_resultFocus; }

    // The on-screen keys: a key of keys() by its index, then the action row.
    Q_INVOKABLE void pressKey(int index);
    Q_INVOKABLE void pressSpace();
    Q_INVOKABLE void pressBackspace();
    Q_INVOKABLE void pressClear();
    // The keyboard's Backspace anywhere on the page but in the desktop field (which takes its
    // own): the last character goes, as the on-screen backspace takes it on television.
    Q_INVOKABLE void backspaceKey();
    // The desktop field: its text changed; Enter; the clear button.
    Q_INVOKABLE void fieldChanged(const QString &text);
    Q_INVOKABLE void submit();
    Q_INVOKABLE void clearField();
    // The grid scrolled: position and the largest position.
    Q_INVOKABLE void scrolled(qreal position, qreal maxExtent);
    Q_INVOKABLE void tileFocused(int index);
    Q_INVOKABLE void openTile(int index);

signals:
    void textChanged();
    void pageNumberChanged();
    void loadingChanged();
    void storedLangChanged();
    // A first page arrived: the grid goes back to its top.
    void scrollToTop();
    // The desktop field is to be emptied and take the focus again.
    void fieldCleared();
    // The desktop field is to show text (a character taken away from outside it).
    void fieldTextSet(const QString &text);

private:
    void setText(const QString &text);
    void search(int page);
    void applyReply(quint64 request, int page, const QVariant &reply);
    void setLoading(bool on);
    void resetResults();
    QVariantList decorate(const QVariantList &items) const;

    bool m_television;
    QString m_text;
    QVariantList m_items;
    RecordListModel *m_results;
    int m_loaded = 0;
    bool m_loading = false;
    // Every request gets the next number; only the reply to the newest is applied.
    quint64 m_latestRequest = 0;
    FocusHandle *m_resultFocus;
};
