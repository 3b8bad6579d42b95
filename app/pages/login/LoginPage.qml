// The route "/login": the sign-in screen with the mode its arguments ask for.
import QtQuick
import Sarvek 1.0

LoginView {
    required property LoginState pageState
    required property var routeArguments

    objectName: "loginPage"
    loginState: pageState
}
