#pragma once

class QWidget;

// Makes every label of the form transparent and as wide as its caption, lets Tab pass the boxes
// that only show figures, and prepares its grids.
void PrepareForm(QWidget *form);
// The label and box steps alone, for windows that have no grids to prepare.
void PrepareLabels(QWidget *form);
