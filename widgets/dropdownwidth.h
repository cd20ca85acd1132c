#pragma once

// Every drop-down list of the program opens at least as wide as its longest entry, so a long
// supplier or customer name is never cut; the box itself keeps its width. Installed once for
// the whole program by its first window; further calls do nothing.
void WidenDropDownLists();
