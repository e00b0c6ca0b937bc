// Extension entry points: none are bound.
#pragma once
