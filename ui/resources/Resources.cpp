#include "Resources.h"

#include "platform/Platform.h"
#include "state/TandrelRes.h"

namespace {

void registerAboutDialog()
{
    DialogItem product{WC_STATIC, "Tandrel", 1409, SS_TEXT | DT_CENTER | DT_VCENTER | WS_VISIBLE, 42, 132, 219, 18};
    product.fontNameSize = "24.Helv";
    product.foregroundColor = 0x9D9D9D;
    product.foregroundSet = true;
    WinRegisterDialogTemplate({DLG_ABOUT,
                               "Product Information",
                               WS_VISIBLE | FS_DLGBORDER,
                               FCF_TITLEBAR | FCF_SYSMENU | FCF_DLGBORDER,
                               9,
                               -27,
                               297,
                               159,
                               {{WC_STATIC, "#256", 0xffff, SS_ICON | WS_VISIBLE, 12, 132, 22, 16},
                                product,
                                {WC_BUTTON, "OK", DID_OK, BS_PUSHBUTTON | BS_DEFAULT | WS_TABSTOP | WS_VISIBLE, 127, 12, 40, 15}}});
}

void registerAcceleratorTable()
{
    AcceleratorTable table{ID_MAIN_WINDOW, 437, {}};
    const struct {
        USHORT modifier;
        char key;
        USHORT command;
    } keys[] = {{AF_CONTROL, 'd', CMD_DIRECTORIES},      {AF_CONTROL, 's', CMD_SELECT},
                {AF_CONTROL, 'm', CMD_FUNCTIONS},        {AF_CONTROL, 'f', CMD_TARGET_FUNCTIONS},
                {AF_ALT, 'f', CMD_SOURCE_FUNCTIONS},     {AF_CONTROL, 'c', CMD_COPY_TO_SOURCE},
                {AF_ALT, 'c', CMD_COPY_TO_TARGET}};
    // The seven lower-case entries, then the same seven in upper case.
    for (bool upper : {false, true})
        for (const auto& k : keys)
            table.entries.push_back(
                {static_cast<USHORT>(AF_CHAR | k.modifier), static_cast<USHORT>(upper ? k.key - 32 : k.key), k.command});
    WinRegisterAccelTable(table);
}

}  // namespace

void registerResources()
{
    registerAboutDialog();
    registerAcceleratorTable();
    WinRegisterIcon(ID_MAIN_WINDOW, "tandrel.png");
}
