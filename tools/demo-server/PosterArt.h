// Pictures for the sample catalogue, painted on demand: film posters, carousel banners,
// collection covers, star portraits, the page background, avatars.
// Painting happens on QImage, so any thread may call these; texts are painted only when the
// process has a QGuiApplication (fonts need one), otherwise the pictures come without them.
#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>

namespace apiserver::art {

// Style of the scene, chosen by the kind of title.
enum class Mood { Drama, Bright };

struct Caption {
    QString title;     // Uyghur, painted large
    QString titleZh;   // Chinese, under it
    QString tagline;   // small line at the top
    QString credits;   // small line at the bottom
};

QImage poster(int seed, Mood mood, const Caption &caption, QSize size = {300, 420});
QImage banner(int seed, Mood mood, const Caption &caption, QSize size = {1280, 560});
QImage cover(int seed, const Caption &caption, QSize size = {300, 300});
QImage portrait(int seed, QSize size = {300, 300});
QImage avatar(int seed, QSize size = {200, 200});
QImage background(QSize size = {1280, 720});
QImage serviceCard(QSize size = {300, 300});

QByteArray toPng(const QImage &image);

}  // namespace apiserver::art
