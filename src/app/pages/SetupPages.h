#pragma once
// The page classes of the set-up wizard give the page directory their factories here, once, before the
// directory makes the pages. Each group of pages registers through its own function.

void RegisterSetupPageClasses();
