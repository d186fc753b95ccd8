#pragma once

class QPainter;

// The title bar's stripes are wider on screens more than 1000 pixels wide.
int titleStripeWidth(int screenWidth, int height);

// 356 stripes from black to full blue and, past stripe 255, from black again;
// always 25 pixels high. A bar wider than that gets more stripes, the blue
// rising again from black every 256; right of the last stripe nothing is
// painted.
void paintTitleGradient(QPainter& painter, int screenWidth, int height, int barWidth = 0);
