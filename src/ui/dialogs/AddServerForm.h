#pragma once

#include <QDialog>

#include "engine/servertree/GroupItem.h"
#include "engine/sqlserver/ConnectionProperties.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTabWidget;
class QToolButton;

namespace quenvar {
class TServerList;
class TTreeNode;
class TTreeNodes;
}  // namespace quenvar

namespace quenvar::ui {

class TServerNameComboBox;
class TUpDownEdit;

// "Add SQL Server" / "Edit SQL Server": the connection settings of one registered
// server and, when adding, the group that will hold it. The main window creates one for each
// use, initialises it, shows it modally, and when it was accepted copies it into the record and
// reads the chosen group.
class TAddServerForm : public QDialog {
    Q_OBJECT
public:
    explicit TAddServerForm(QWidget* parent = nullptr);

    // nodes: the main tree (groups offered and resolved there); node: its selected node (none
    // for an empty tree).
    void InitForAdding(const TServerList& servers, TTreeNodes& nodes, TTreeNode* node);
    void InitForEditing(const TServerList& servers, TTreeNodes& nodes, TTreeNode* node,
                        const TConnectionProperties& record);

    // OK passed its checks (the dialog's Tag: 1).
    bool Accepted() const { return tag_ == 1; }
    int Tag() const { return tag_; }
    bool EditMode() const { return editMode_; }
    void CopyToRecord(TConnectionProperties& record);
    // The group chosen by OK; none for the top level.
    TTreeNode* ChosenGroupNode() const { return chosenGroup_; }
    const TGroupItems& GroupItems() const { return groupItems_; }

    TServerNameComboBox* ServerNameBox() const { return comboBoxServerName_; }

    // The main window's hooks (MainFormDialogs::AddServer / EditServer).
    static bool AddServer(QWidget* parent, TTreeNodes& nodes, TTreeNode* selected,
                          const TServerList& servers, TConnectionProperties& settings,
                          TTreeNode*& group);
    static bool EditServer(QWidget* parent, TTreeNodes& nodes, TTreeNode* node,
                           const TServerList& servers, TConnectionProperties& settings);

    // The OK button's checks; closes the dialog when they pass.
    void OkButtonClick();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void BuildWindow();
    QWidget* BuildGeneralPage();
    QWidget* BuildConnectionPage();
    void ApplyAuthenticationRule();
    void ShowGeneral(QWidget* focus);

    // Dialog state.
    bool editMode_ = false;
    int tag_ = 0;
    TTreeNode* originNode_ = nullptr;
    const TServerList* servers_ = nullptr;
    TTreeNodes* nodes_ = nullptr;
    TTreeNode* chosenGroup_ = nullptr;
    TGroupItems groupItems_;

    QTabWidget* pageControl_;
    QWidget* tabGeneral_;
    TServerNameComboBox* comboBoxServerName_;
    QToolButton* btnSearchNetwork_;
    QRadioButton* radioButtonWinLogin_;
    QRadioButton* radioButtonSQLLogin_;
    QLabel* labelLoginID_;
    QLineEdit* editLoginID_;
    QLabel* labelPassword_;
    QLineEdit* editPassword_;
    QCheckBox* checkBoxSavePassword_;
    QComboBox* comboBoxExGroup_;
    QLineEdit* editAlias_;
    QComboBox* comboBoxProtocol_;
    TUpDownEdit* packetSize_;
    TUpDownEdit* connectionTimeOut_;
    TUpDownEdit* executionTimeOut_;
    QCheckBox* checkBoxEncryption_;
    QPushButton* okButton_;
    QPushButton* cancelButton_;
};

}  // namespace quenvar::ui
