// The image pool and the layout preview joined: the pool sees the preview's layout through
// TPoolLayoutLink, the preview takes the pool's dragged pictures and resolves area images
// through the pool.
#pragma once

class TLPreviewForm;
class TPImagesForm;

// Connects both ways; the link lives as long as the pool (a child object of it).
void ConnectPoolAndPreview(TPImagesForm& pool, TLPreviewForm& preview);
