/*
 * Passes two button clicks on to choosePhoto() and clearPhoto() for the form's image.
 */
#include "registry/window/form_principal.h"

#include "registry/photo/choose_photo.h"

void TFormPrincipal::Button1Click()
{
    choosePhoto(*OpenDialog1_, *Img1_);
}

void TFormPrincipal::Button2Click()
{
    clearPhoto(*Img1_);
}
