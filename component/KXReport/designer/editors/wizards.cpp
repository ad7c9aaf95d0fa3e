/*
 * Keeps a process-wide list of wizard classes, built on first use; it stores bare pointers and
 * deletes nothing, so a registered class must outlive its entry.
 */
#include "designer/editors/wizards.h"

#include <algorithm>

std::vector<const TKXWizardClass*>& KXWizardList() {
    static std::vector<const TKXWizardClass*> list;
    return list;
}

void KXRegisterWizard(const TKXWizardClass* wizardClass) {
    std::vector<const TKXWizardClass*>& list = KXWizardList();
    if (wizardClass && std::find(list.begin(), list.end(), wizardClass) == list.end())
        list.push_back(wizardClass);
}

void KXFreeWizardList() {
    KXWizardList().clear();
}
