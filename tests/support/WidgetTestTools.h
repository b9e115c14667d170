#pragma once

// Small helpers of the desktop program's tests and galleries (header only: the support library
// itself does not link Qt).
#include <QString>
#include <QTest>
#include <QWidget>

namespace quenvar::test {

// The child of parent with that object name; a test that names a missing widget stops at once.
template <typename T>
T* RequiredChild(const QObject& parent, const char* name) {
    T* child = parent.findChild<T*>(QString::fromLatin1(name));
    if (!child)
        qFatal("no widget %s", name);
    return child;
}

// Shows the widget, lets it settle and saves what it shows as <folder>/<name>.png.
inline void SaveWidgetShot(QWidget& widget, const QString& folder, const QString& name) {
    widget.show();
    QTest::qWait(300);
    widget.grab().save(folder + QLatin1Char('/') + name + QStringLiteral(".png"));
}

}  // namespace quenvar::test
