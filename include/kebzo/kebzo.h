/* The KEBZO SDK: everything a game module needs. */
#ifndef KEBZO_KEBZO_H
#define KEBZO_KEBZO_H

#include "audio.h"
#include "bitmap.h"
#include "ext.h"
#include "font.h"
#include "image_decoder.h"
#include "keys.h"
#include "module.h"
#include "sound.h"

#endif
