#pragma once

#include <QDialog>
#include <map>
#include <string>

#include "engine/servertree/TreeNodes.h"

class QLineEdit;
class QPushButton;
class QRadioButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace quenvar {
class TServerList;
}

namespace quenvar::ui {

// "Add Group": the new group's name and where it goes, at the top level or inside a
// group of a copy of the main tree's groups. A name that a child group of the chosen parent
// already bears (case-sensitively) is refused by disabling OK.
class TAddGroupForm : public QDialog {
    Q_OBJECT
public:
    explicit TAddGroupForm(QWidget* parent = nullptr);

    // nodes: the main tree; node: its selected node (none for an empty tree).
    void Init(TTreeNodes& nodes, TTreeNode* node);

    std::string GroupName() const;
    // The main tree's group that OK chose; none for the top level.
    TTreeNode* ChosenParentNode() const { return chosenParent_; }
    // The dialog's own copy of the groups, and the node selected in it (none when none).
    const TTreeNodes& GroupNodes() const { return groups_; }
    TTreeNode* SelectedGroup() const;
    void SelectGroup(TTreeNode* node);

    // The OK rule (run on every change that may affect it).
    void UpdateOkButton();
    void ButtonOKClick();

    // The main window's hook (MainFormDialogs::AddGroup).
    static bool AddGroup(QWidget* parent, TTreeNodes& nodes, TTreeNode* selected, std::string& name,
                         TTreeNode*& parentGroup);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void FillTree(QTreeWidgetItem* parentItem, TTreeNode* parentNode);

    TTreeNodes* mainNodes_ = nullptr;
    TTreeNode* originNode_ = nullptr;
    TTreeNode* chosenParent_ = nullptr;
    TTreeNodes groups_;
    std::map<const QTreeWidgetItem*, TTreeNode*> nodeOfItem_;
    std::map<const TTreeNode*, QTreeWidgetItem*> itemOfNode_;

    QLineEdit* editGroupName_;
    QRadioButton* radioButtonTopLevel_;
    QRadioButton* radioButtonSubLevel_;
    QTreeWidget* treeViewGroup_;
    QPushButton* buttonOK_;
    QPushButton* buttonCancel_;
};

}  // namespace quenvar::ui
