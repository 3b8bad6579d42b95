// Each module registers its QML types itself, next to the types, so no central list has to
// know every screen. registerAll() runs every registration once, before the first QML load.
#pragma once

namespace qmltypes {

using Registration = void (*)();

// Adds a registration; returns a dummy value so it can initialise a file-local constant.
int add(Registration registration);
// Runs every registration added so far, once.
void registerAll();

}  // namespace qmltypes

// Use at namespace scope in a .cpp: SARVEK_QML_REGISTRATION(registerMyTypes)
#define SARVEK_QML_CONCAT2(a, b) a##b
#define SARVEK_QML_CONCAT(a, b) SARVEK_QML_CONCAT2(a, b)
#define SARVEK_QML_REGISTRATION(fn) \
    static const int SARVEK_QML_CONCAT(qmlRegistration_, __LINE__) = ::qmltypes::add(fn)
