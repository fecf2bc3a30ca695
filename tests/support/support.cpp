#include "scripted_prompts.h"
