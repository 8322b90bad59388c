// test_plugin.h - the export macro of the test plug-ins.
#pragma once
#include "decoder_support.h"
#include "frame_reader.h"
#include "qmx_parser.h"

#define TEST_EXPORT extern "C" __attribute__((visibility("default")))
