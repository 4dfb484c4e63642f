// The Clipart page's copy and conversion commands.

#include "viewer/main_window.h"

void Tmain::copysomeClick() { }

void Tmain::copyallClick() { }

void Tmain::wmftobmpClick() { }

void Tmain::icotobmpClick() { }
