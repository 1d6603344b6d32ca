#pragma once
// The page classes of the set-up wizard give the page directory their factories here, once, before the
// directory makes the pages: one line per class, in the directory's order.

void RegisterSetupPageClasses();
