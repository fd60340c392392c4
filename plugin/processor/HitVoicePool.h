#pragma once

// The sixteen voices that synthesise the hits.
struct HitVoicePool
{
};
