#pragma once

#include <QSize>
#include <vector>

class QTemporaryDir;

// Takes "--screen WIDTHxHEIGHT" out of `args` and, when it was there, points
// the offscreen platform at one screen of that size, described in a file of
// `folder`. The platform reads its screens before the application exists, so
// this runs first in main(). Gives the size asked for, or an invalid one.
QSize takeScreenOption(std::vector<char*>& args, const QTemporaryDir& folder);
