/*
 * Points the main window's server and group hooks at static form functions, and gives the options
 * hook one lazily built options dialog that every copy of the hook shares through a shared guarded
 * pointer.
 */
#include "dialogs/InstallDialogs.h"

#include <QPointer>
#include <memory>

#include "dialogs/AddGroupForm.h"
#include "dialogs/AddServerForm.h"
#include "dialogs/OptionForm.h"
#include "dialogs/ServerNameComboBox.h"
#include "registry/MainForm.h"

namespace quenvar::ui {

void InstallDialogs(MainFormDialogs& dialogs, QWidget* owner, bool loopbackDiscovery) {
    TServerNameComboBox::SetLoopbackOnly(loopbackDiscovery);
    dialogs.AddServer = &TAddServerForm::AddServer;
    dialogs.EditServer = &TAddServerForm::EditServer;
    dialogs.AddGroup = &TAddGroupForm::AddGroup;
    auto optionForm = std::make_shared<QPointer<TOptionForm>>();
    dialogs.Options = [optionForm, owner](QWidget* parent, int page) {
        // The QPointer turns null if the form is deleted, so a new one is built on the next call;
        // parent is used only when owner is null.
        if (!*optionForm)
            *optionForm = new TOptionForm(owner ? owner : parent);
        TOptionForm* form = *optionForm;
        form->SelectPage(page);
        form->exec();
    };
}

}  // namespace quenvar::ui
