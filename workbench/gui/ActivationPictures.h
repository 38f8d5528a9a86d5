#pragma once

#include <QPixmap>

#include "engine/Activation.h"

// A 32 x 32 plot of activation function on a
// transparent ground; a null pixmap for any other code.
QPixmap ActivationPicture(TActivation activation);
