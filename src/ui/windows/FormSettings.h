#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

class QWidget;

namespace quenvar::ui {

// Keeps a window's placement, and optionally the values of its controls, in the registry of the
// current user between runs. Every value is a string; sections are subkeys of the key:
//
//   <key>\Position   Left, Top, Width, Height (only while the window is in its normal state),
//                    WindowState ("NORMAL", "MINIMIZED" or "MAXIMIZED", never read back)
//   <key>\Values     one value per named control: line and plain-text edits their text; check
//                    boxes and radio buttons "1" or "0"; list widgets and non-editable combo boxes
//                    the current row; editable combo boxes their text and, under the name +
//                    "Items", every item followed by ";"; progress bars their value
//
// The key is keyName() below HKEY_CURRENT_USER, or "Software\<application name>\<window's
// objectName>" when that is empty. A negative tag() limits the controls to those whose dynamic
// property "tag" equals it. Controls without an objectName are not kept.
//
// The owner (parent) must be a window; the window calls Restore after building itself and Store
// when it goes. A registry file that cannot be read or written leaves the window as it is: both
// then return false.
class TFormSettings : public QObject {
    Q_OBJECT
public:
    explicit TFormSettings(QWidget* ownerWindow);

    bool SavePosition() const { return savePosition_; }
    void SetSavePosition(bool value) { savePosition_ = value; }
    bool SaveValues() const { return saveValues_; }
    void SetSaveValues(bool value) { saveValues_ = value; }
    bool LoadValues() const { return loadValues_; }
    void SetLoadValues(bool value) { loadValues_ = value; }
    const QString& KeyName() const { return keyName_; }
    void SetKeyName(const QString& value) { keyName_ = value; }
    // Whose controls are kept; none means the owner window.
    QWidget* RootControl() const { return rootControl_; }
    void SetRootControl(QWidget* value) { rootControl_ = value; }
    int Tag() const { return tag_; }
    void SetTag(int value) { tag_ = value; }

    // The registry key in use, "Software\..." relative to HKEY_CURRENT_USER.
    QString EffectiveKeyName() const;

    bool Restore();
    bool Store();

private:
    QWidget* Owner() const;
    QWidget* Root() const;
    bool PassesTagFilter(const QWidget* control) const;
    void RestorePosition();
    void StorePosition();
    void RestoreValues();
    void StoreValues();

    bool savePosition_ = true;
    bool saveValues_ = false;
    bool loadValues_ = false;
    QString keyName_;
    QPointer<QWidget> rootControl_;
    int tag_ = 0;
};

}  // namespace quenvar::ui
