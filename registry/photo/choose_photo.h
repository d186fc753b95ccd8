#pragma once

class PhotoImage;
class PictureOpenDialog;

// Choose photo (Button1Click): the user picks a file, which becomes the
// pending photo and is shown at once. Errors of the loader escape after the
// pending path is set, so a following save still stores the chosen file.
void choosePhoto(PictureOpenDialog& dialog, PhotoImage& image);

// Clear photo (Button2Click): empties the picture shown only; the pending
// path and the stored photo stay as they are.
void clearPhoto(PhotoImage& image);
