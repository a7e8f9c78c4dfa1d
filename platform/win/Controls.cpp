/*
 * Registers the button, static, entry field, list box, slider, container and dialog window classes
 * by calling each one's registration in turn, with the dialog class last.
 */
#include "Resources.h"

namespace win {

void registerButtonClass();
void registerStaticClass();
void registerEntryFieldClass();
void registerListBoxClass();
void registerSliderClass();
void registerContainerClass();
void registerDialogClass();

void registerControlClasses()
{
    registerButtonClass();
    registerStaticClass();
    registerEntryFieldClass();
    registerListBoxClass();
    registerSliderClass();
    registerContainerClass();
    registerDialogClass();
}

}  // namespace win
