/*
 * Hands a picked file on twice: its path to PendingPhoto, its picture to the control, loaded for
 * the control's current size.
 */
#include "registry/photo/choose_photo.h"

#include "registry/photo/pending_photo.h"
#include "registry/photo/photo_image.h"
#include "registry/photo/photo_storage.h"
#include "registry/photo/picture_open_dialog.h"

void choosePhoto(PictureOpenDialog& dialog, PhotoImage& image)
{
    // Cancelling keeps the earlier pending path.
    if (!dialog.execute())
        return;
    const QString path = dialog.fileName();
    PendingPhoto::set(path);
    image.setPicture(loadPicture(path, image.size()));
}

void clearPhoto(PhotoImage& image)
{
    image.clearPicture();
}
