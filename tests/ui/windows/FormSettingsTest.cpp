/*
 * Checks TFormSettings, which writes a window's placement under a "Position" subkey and its
 * controls' values under "Values" of the key set by SetKeyName, and reads them back. init creates
 * a fresh TempProfile before each test and cleanup drops it, so registry contents never carry from
 * one test to the next; the last test shows the registry is read from a file under the profile's
 * config home. StoredText and WriteText read and write those subkeys directly, so a test can check
 * what Store wrote or seed what Restore will read. SampleWindow builds a window holding one
 * control of each kind, whose object names become the value names.
 */
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QRadioButton>
#include <QTest>
#include <QWidget>

#include <memory>

#include "TempProfile.h"
#include "platform/registry/RegistryKey.h"
#include "ui/windows/FormSettings.h"

using quenvar::RegistryKey;
using quenvar::ui::TFormSettings;

namespace {

// Root key shared by every SampleWindow and both helpers; subkeys are appended after a backslash.
const char* const kKey = "Software\\Ostrel Software\\Quenvar\\Monitor";

// Returns nullopt when either the subkey or the value is absent, so a test can tell "never
// written" apart from an empty string.
std::optional<std::string> StoredText(const std::string& section, const std::string& name) {
    auto key = RegistryKey::Open(std::string(kKey) + "\\" + section, false);
    if (!key || !key->ValueExists(name))
        return std::nullopt;
    return key->ReadString(name);
}

void WriteText(const std::string& section, const std::string& name, const std::string& text) {
    // Create makes the subkey when it is missing, so seeding works in a fresh profile.
    RegistryKey::Create(std::string(kKey) + "\\" + section).WriteString(name, text);
}

// A window with one control of every kind that the store keeps.
struct SampleWindow {
    // Declared first so window.get() is valid when the controls below are built; they are its
    // children and are deleted with it, and TFormSettings finds the window it serves through its
    // parent.
    std::unique_ptr<QWidget> window = std::make_unique<QWidget>();
    QLineEdit* edit = new QLineEdit(window.get());
    QPlainTextEdit* memo = new QPlainTextEdit(window.get());
    QCheckBox* check = new QCheckBox(window.get());
    QRadioButton* radio = new QRadioButton(window.get());
    QListWidget* list = new QListWidget(window.get());
    QComboBox* fixedCombo = new QComboBox(window.get());
    QComboBox* editableCombo = new QComboBox(window.get());
    QProgressBar* progress = new QProgressBar(window.get());
    TFormSettings* settings = new TFormSettings(window.get());

    SampleWindow() {
        // The window's object name also forms the default key name checked in
        // defaultKeyIsApplicationAndWindowName.
        window->setObjectName("TSuspendForm");
        edit->setObjectName("EditName");
        memo->setObjectName("MemoNotes");
        check->setObjectName("CheckBoxOn");
        radio->setObjectName("RadioOne");
        // An auto-exclusive button that is the checked one cannot be unchecked, so this keeps the
        // lone radio free to take either state.
        radio->setAutoExclusive(false);
        list->setObjectName("ListBoxPick");
        list->addItems({"a", "b", "c"});
        fixedCombo->setObjectName("ComboFixed");
        fixedCombo->addItems({"x", "y", "z"});
        editableCombo->setObjectName("ComboEditable");
        editableCombo->setEditable(true);
        progress->setObjectName("ProgressBar");
        progress->setRange(0, 100);
        // Designed placement: tests where nothing usable is stored expect exactly this geometry
        // afterwards.
        window->setGeometry(100, 120, 300, 200);
        settings->SetKeyName(kKey);
        settings->SetSaveValues(true);
        settings->SetLoadValues(true);
    }
};

}  // namespace

class FormSettingsTest : public QObject {
    Q_OBJECT
private slots:
    void init() { profile_ = std::make_unique<quenvar::test::TempProfile>(); }
    void cleanup() { profile_.reset(); }

    void placementAndValuesComeBackAfterStore() {
        {
            SampleWindow first;
            first.window->setGeometry(40, 50, 320, 240);
            // The semicolon survives for a line edit, unlike combo items, which are split on
            // semicolons.
            first.edit->setText("hello; world");
            first.memo->setPlainText("line 1\nline 2");
            first.check->setChecked(true);
            first.radio->setChecked(true);
            first.list->setCurrentRow(2);
            first.fixedCombo->setCurrentIndex(1);
            first.editableCombo->addItems({"one", "two"});
            first.editableCombo->setEditText("typed");
            first.progress->setValue(42);
            QVERIFY(first.settings->Store());
        }
        QCOMPARE(StoredText("Position", "Left"), std::optional<std::string>("40"));
        QCOMPARE(StoredText("Position", "Width"), std::optional<std::string>("320"));
        QCOMPARE(StoredText("Position", "WindowState"), std::optional<std::string>("NORMAL"));
        QCOMPARE(StoredText("Values", "CheckBoxOn"), std::optional<std::string>("1"));
        // Editable combo items are stored with a semicolon after each one, including the last.
        QCOMPARE(StoredText("Values", "ComboEditableItems"),
                 std::optional<std::string>("one;two;"));

        SampleWindow second;
        QVERIFY(second.settings->Restore());
        QCOMPARE(second.window->pos(), QPoint(40, 50));
        QCOMPARE(second.window->size(), QSize(320, 240));
        QCOMPARE(second.edit->text(), QString("hello; world"));
        QCOMPARE(second.memo->toPlainText(), QString("line 1\nline 2"));
        QVERIFY(second.check->isChecked());
        QVERIFY(second.radio->isChecked());
        QCOMPARE(second.list->currentRow(), 2);
        QCOMPARE(second.fixedCombo->currentIndex(), 1);
        // Restored items replace the list, so the second window has just the two stored items.
        QCOMPARE(second.editableCombo->count(), 2);
        QCOMPARE(second.editableCombo->currentText(), QString("typed"));
        QCOMPARE(second.progress->value(), 42);
    }

    void emptyKeyKeepsTheDesignedPlacement() {
        SampleWindow window;
        window.edit->setText("designed");
        // With nothing stored, Restore still succeeds and changes neither placement nor values.
        QVERIFY(window.settings->Restore());
        QCOMPARE(window.window->geometry(), QRect(100, 120, 300, 200));
        QCOMPARE(window.edit->text(), QString("designed"));
        // Restoring opens, and so creates, the key itself.
        QVERIFY(RegistryKey::Open(kKey, false).has_value());
    }

    void maximisedWindowWritesOnlyItsState() {
        // Seeded values show that a maximised store leaves older coordinates untouched; Top was
        // never written, so it stays absent.
        WriteText("Position", "Left", "11");
        WriteText("Position", "Width", "333");
        SampleWindow window;
        window.window->setWindowState(Qt::WindowMaximized);
        QVERIFY(window.settings->Store());
        QCOMPARE(StoredText("Position", "WindowState"), std::optional<std::string>("MAXIMIZED"));
        QCOMPARE(StoredText("Position", "Left"), std::optional<std::string>("11"));
        QCOMPARE(StoredText("Position", "Width"), std::optional<std::string>("333"));
        QCOMPARE(StoredText("Position", "Top"), std::nullopt);
    }

    void integersThatAreNotDecimalKeepTheCurrentValue_data() {
        // Only a whole decimal that fits an int is taken, with an optional sign: "12px", "1.5" and
        // "99999999999" leave x at the designed 100 while Top 77 still applies.
        QTest::addColumn<QString>("stored");
        QTest::addColumn<int>("expectedLeft");
        QTest::newRow("letters") << "abc" << 100;
        QTest::newRow("empty") << "" << 100;
        QTest::newRow("trailing text") << "12px" << 100;
        QTest::newRow("fraction") << "1.5" << 100;
        QTest::newRow("too large") << "99999999999" << 100;
        QTest::newRow("negative") << "-20" << -20;
        QTest::newRow("plus sign") << "+7" << 7;
    }
    void integersThatAreNotDecimalKeepTheCurrentValue() {
        QFETCH(QString, stored);
        QFETCH(int, expectedLeft);
        WriteText("Position", "Left", stored.toStdString());
        WriteText("Position", "Top", "77");
        SampleWindow window;
        QVERIFY(window.settings->Restore());
        QCOMPARE(window.window->x(), expectedLeft);
        QCOMPARE(window.window->y(), 77);
    }

    void valueOfAnotherTypeKeepsTheCurrentValue() {
        // A value of integer type instead of text is ignored, so x keeps its designed 100.
        RegistryKey::Create(std::string(kKey) + "\\Position").WriteInteger("Left", 5);
        SampleWindow window;
        QVERIFY(window.settings->Restore());
        QCOMPARE(window.window->x(), 100);
    }

    void comboItemsAreThePiecesFollowedBySemicolons_data() {
        // Each item is a piece followed by a semicolon: text after the last semicolon is dropped,
        // an empty piece gives an empty item, and an empty string gives no items; in every row the
        // pre-added "old" item is gone.
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QStringList>("items");
        QTest::newRow("three items") << "alpha;beta;gamma;" << QStringList{"alpha", "beta", "gamma"};
        QTest::newRow("text after the last is dropped")
            << "alpha;beta;gamma;delta" << QStringList{"alpha", "beta", "gamma"};
        QTest::newRow("empty piece kept") << "alpha;;beta;" << QStringList{"alpha", "", "beta"};
        QTest::newRow("nothing") << "" << QStringList{};
    }
    void comboItemsAreThePiecesFollowedBySemicolons() {
        QFETCH(QString, stored);
        QFETCH(QStringList, items);
        WriteText("Values", "ComboEditableItems", stored.toStdString());
        SampleWindow window;
        window.editableCombo->addItems({"old"});
        QVERIFY(window.settings->Restore());
        QStringList restored;
        for (int i = 0; i < window.editableCombo->count(); ++i)
            restored << window.editableCombo->itemText(i);
        QCOMPARE(restored, items);
    }

    void negativeTagKeepsOnlyControlsWithThatTag() {
        SampleWindow window;
        // With a negative tag only controls whose "tag" property equals it take part: the edit
        // with -1 is stored, while the check with -2 and the untagged memo are skipped both ways.
        window.settings->SetTag(-1);
        window.edit->setProperty("tag", -1);
        window.check->setProperty("tag", -2);
        window.edit->setText("tagged");
        window.memo->setPlainText("untagged");
        QVERIFY(window.settings->Store());
        QCOMPARE(StoredText("Values", "EditName"), std::optional<std::string>("tagged"));
        QCOMPARE(StoredText("Values", "MemoNotes"), std::nullopt);
        QCOMPARE(StoredText("Values", "CheckBoxOn"), std::nullopt);

        WriteText("Values", "MemoNotes", "from the registry");
        window.memo->setPlainText("current");
        QVERIFY(window.settings->Restore());
        QCOMPARE(window.memo->toPlainText(), QString("current"));
    }

    void valuesStayOutUnlessAskedFor() {
        SampleWindow window;
        // With value saving off, the placement is still written but no control value is.
        window.settings->SetSaveValues(false);
        window.edit->setText("not saved");
        QVERIFY(window.settings->Store());
        QCOMPARE(StoredText("Values", "EditName"), std::nullopt);
        QCOMPARE(StoredText("Position", "WindowState"), std::optional<std::string>("NORMAL"));
    }

    void defaultKeyIsApplicationAndWindowName() {
        QCoreApplication::setApplicationName("Quenvar");
        SampleWindow window;
        // An empty key name falls back to "Software\" plus the application name, a backslash and
        // the window's object name.
        window.settings->SetKeyName({});
        QCOMPARE(window.settings->EffectiveKeyName(), QString("Software\\Quenvar\\TSuspendForm"));
    }

    void ownerThatIsNotAWindowDoesNothing() {
        QWidget window;
        auto* child = new QWidget(&window);
        // The owner is a child widget, not a window, so Store fails and writes nothing, and the
        // root key is never created.
        TFormSettings settings(child);
        settings.SetKeyName(kKey);
        QVERIFY(!settings.Store());
        QVERIFY(!RegistryKey::Open(kKey, false).has_value());
    }

    void unreadableRegistryLeavesTheWindowAsItIs() {
        // A malformed registry file in the profile makes Restore return false and leave the
        // designed geometry unchanged.
        const std::string file = profile_->ConfigHome() + "/Ostrel Software/Quenvar/registry.reg";
        QDir().mkpath(QString::fromStdString(profile_->ConfigHome() + "/Ostrel Software/Quenvar"));
        QFile broken(QString::fromStdString(file));
        QVERIFY(broken.open(QIODevice::WriteOnly));
        broken.write("this is not a registry file\n[unterminated\n");
        broken.close();
        SampleWindow window;
        QVERIFY(!window.settings->Restore());
        QCOMPARE(window.window->geometry(), QRect(100, 120, 300, 200));
    }

private:
    // Recreated for every test by init, so each test starts with an empty registry.
    std::unique_ptr<quenvar::test::TempProfile> profile_;
};

QTEST_MAIN(FormSettingsTest)
#include "FormSettingsTest.moc"
