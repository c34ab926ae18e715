#pragma once
// The screen dialog of the library documentation: the job's window, the format menu, the
// progress lines and the message boxes.
#include "libdoc/catalogue.h"

namespace hp {

// The dialog on the screen, writing into the job's text area.
CatalogueDialog ScreenCatalogueDialog();

// The menu action: the job's window over the start screen, the run, the screen as before.
void LibraryCatalogue();

}  // namespace hp
