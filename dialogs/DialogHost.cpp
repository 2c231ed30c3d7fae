/*
 * Defines the host interface's virtual destructor out of line.
 */
#include "dialogs/DialogHost.h"

TDialogHost::~TDialogHost() = default;
