// Word that a sign-in has stored a user, for whatever is open beneath the sign-in page. Title
// pages and players judge a paid episode by the "user" of the title record they loaded, which
// for a guest names nobody; on this word each reloads its record, so the new user counts at once.
//
// Only a sign-in (the WeChat code or the phone) says it. The stores that rewrite a user already
// signed in — a title reload, the member centre's refresh, a payment — stay silent, so a reload
// made on this word never brings another.
#pragma once

#include <QObject>

class SignInNotice : public QObject {
    Q_OBJECT
public:
    static SignInNotice *instance();

    // The sign-in page has stored its user.
    void announce() { emit userSignedIn(); }

signals:
    void userSignedIn();

private:
    SignInNotice() = default;
};
