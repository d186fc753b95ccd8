#pragma once

class TFormPrincipal;

// The window's keys beyond its buttons' own: Ctrl+S is Salvar and Ctrl+N is
// Novo while the form page shows, Ctrl+PgUp and Ctrl+PgDown switch between
// the pages, and Enter in the grid brings its vehicle into the form as a
// double click does. Each calls the same handler as the mouse.
void installFormKeys(TFormPrincipal& form);
