// The retained-mode scene interface: frames, lights, meshes of faces, a
// device over a window's clipper and viewports. A device keeps a 32-bit
// picture of its size; viewports render scenes into it through an OpenGL
// context (Mesa) and Update copies it into the clipper's window.
#include <yx/yxd3drm.h>
#include <yx/yxwgl.h>

#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace {

// Row-vector 4 x 4 matrices: p' = p x M, the translation in the last row.
struct Mat {
    // Indexed by row, then column. The last column stays 0, 0, 0, 1 throughout, and both Apply and
    // Inverse count on it.
    double m[4][4];
    static Mat Identity() {
        Mat r{};
        for (int i = 0; i < 4; ++i) r.m[i][i] = 1;
        return r;
    }
    // With row vectors the left factor acts first: p x (A x B) applies A and then B. Each product
    // of transforms below is ordered by this.
    Mat operator*(const Mat &b) const {
        Mat r{};
        for (int i = 0; i < 4; ++i)
            for (int j = 0; j < 4; ++j)
                for (int k = 0; k < 4; ++k) r.m[i][j] += m[i][k] * b.m[k][j];
        return r;
    }
    // Takes in as a point, so the translation is added. in and out must be different arrays,
    // because out[0] is written before in[0] is read for out[1].
    void Apply(const double in[3], double out[3]) const {
        for (int j = 0; j < 3; ++j) out[j] = in[0] * m[0][j] + in[1] * m[1][j] + in[2] * m[2][j] + m[3][j];
    }
};

// Rotation by theta (radians) about an axis; a zero axis turns nothing.
Mat Rotation(double x, double y, double z, double theta) {
    const double len = std::sqrt(x * x + y * y + z * z);
    Mat r = Mat::Identity();
    if (len == 0) return r;
    // The formula holds for an axis of length 1 only; another length would mix scaling into the
    // turn.
    x /= len, y /= len, z /= len;
    const double c = std::cos(theta), s = std::sin(theta), t = 1 - c;
    // the transpose of the column-vector form, for row vectors
    const double col[3][3] = {{t * x * x + c, t * x * y - s * z, t * x * z + s * y},
                              {t * x * y + s * z, t * y * y + c, t * y * z - s * x},
                              {t * x * z - s * y, t * y * z + s * x, t * z * z + c}};
    // A quarter turn about z has c = 0 and s = 1, which puts 1 into r.m[0][1]: the x axis turns to
    // +y.
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) r.m[i][j] = col[j][i];
    return r;
}

// Inverse of an affine matrix (last column 0, 0, 0, 1).
Mat Inverse(const Mat &a) {
    const double(*m)[4] = a.m;
    // The upper 3 x 3 part is enough, since the fixed last column makes the whole determinant
    // equal to it.
    const double det = m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) -
                       m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
                       m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
    Mat r = Mat::Identity();
    // A scale of 0 along an axis ends up here. The identity is returned in place of an inverse,
    // which keeps infinities out of the later products.
    if (det == 0) return r;
    // The 3 x 3 part is its adjugate divided by the determinant.
    r.m[0][0] = (m[1][1] * m[2][2] - m[1][2] * m[2][1]) / det;
    r.m[0][1] = (m[0][2] * m[2][1] - m[0][1] * m[2][2]) / det;
    r.m[0][2] = (m[0][1] * m[1][2] - m[0][2] * m[1][1]) / det;
    r.m[1][0] = (m[1][2] * m[2][0] - m[1][0] * m[2][2]) / det;
    r.m[1][1] = (m[0][0] * m[2][2] - m[0][2] * m[2][0]) / det;
    r.m[1][2] = (m[0][2] * m[1][0] - m[0][0] * m[1][2]) / det;
    r.m[2][0] = (m[1][0] * m[2][1] - m[1][1] * m[2][0]) / det;
    r.m[2][1] = (m[0][1] * m[2][0] - m[0][0] * m[2][1]) / det;
    r.m[2][2] = (m[0][0] * m[1][1] - m[0][1] * m[1][0]) / det;
    // Needs the inverted 3 x 3 part finished above. A scale of 2 with an offset of 10 inverts to a
    // scale of 0.5 and an offset of -5.
    for (int j = 0; j < 3; ++j) r.m[3][j] = -(m[3][0] * r.m[0][j] + m[3][1] * r.m[1][j] + m[3][2] * r.m[2][j]);
    return r;
}

// Supplies the reference count for whichever interface it is given. Objects must come from new, as
// the last Release deletes them; the destructor is virtual, so that delete also runs the derived
// one.
template <class I> struct Counted : I {
    // The first reference belongs to whoever created the object, so the Create methods hand it out
    // without another AddRef.
    ULONG refs = 1;
    ULONG AddRef() override { return ++refs; }
    ULONG Release() override {
        // Kept in a local because refs no longer exists once the object is deleted.
        const ULONG n = --refs;
        if (!n) delete this;
        return n;
    }
};

// Accepts null, for members that were not set before the owner is destroyed.
void Drop(IYxRMObject *o) {
    if (o) o->Release();
}

// Device looks at wnd on each Update, so the window may be set or changed after the device was
// created.
struct Clipper final : Counted<IDirectDrawClipper> {
    HWND wnd = nullptr;
    HRESULT SetHWnd(DWORD, HWND hWnd) override {
        wnd = hWnd;
        return D3DRM_OK;
    }
};

// Has no position of its own. A point light shines from the origin of the frame it was added to,
// and from both origins if it was added to two frames.
struct Light final : Counted<IDirect3DRMLight> {
    int type = D3DRMLIGHT_AMBIENT;
    double rgb[3] = {0, 0, 0};
    HRESULT SetColorRGB(D3DVALUE r, D3DVALUE g, D3DVALUE b) override {
        rgb[0] = r, rgb[1] = g, rgb[2] = b;
        return D3DRM_OK;
    }
};

struct Face final : Counted<IDirect3DRMFace> {
    // Three numbers a vertex, in the order of the AddVertex calls. Render closes the outline from
    // the last vertex to the first and skips a face with fewer than three.
    std::vector<double> xyz;
    double rgb[3] = {1, 1, 1};
    HRESULT AddVertex(D3DVALUE x, D3DVALUE y, D3DVALUE z) override {
        xyz.insert(xyz.end(), {x, y, z});
        return D3DRM_OK;
    }
    HRESULT SetColorRGB(D3DVALUE r, D3DVALUE g, D3DVALUE b) override {
        rgb[0] = r, rgb[1] = g, rgb[2] = b;
        return D3DRM_OK;
    }
};

// Holds faces by reference, not by copy, so a vertex or colour set on a face after AddFace still
// shows in the next Render.
struct Mesh final : Counted<IDirect3DRMMeshBuilder> {
    std::vector<Face *> faces;
    ~Mesh() override {
        for (Face *f : faces) f->Release();
    }
    // The new face is not yet part of the mesh; the caller owns it and passes it to AddFace.
    HRESULT CreateFace(IDirect3DRMFace **pp) override {
        if (!pp) return D3DRMERR_BADVALUE;
        *pp = new Face;
        return D3DRM_OK;
    }
    HRESULT AddFace(IDirect3DRMFace *p) override {
        if (!p) return D3DRMERR_BADVALUE;
        // The mesh's own reference, given back in its destructor, so the caller may release the
        // face straight away. A face added twice is held and released twice.
        p->AddRef();
        faces.push_back(static_cast<Face *>(p));
        return D3DRM_OK;
    }
    int GetFaceCount() override { return static_cast<int>(faces.size()); }
};

// A node of the scene tree. Its transform is relative to its parent, and it keeps a reference to
// each child, light and mesh attached to it.
struct Frame final : Counted<IDirect3DRMFrame> {
    // Not counted: parents own their children, and a reference back would form a cycle that is
    // never freed.
    Frame *parent = nullptr;
    std::vector<Frame *> children;
    std::vector<Light *> lights;
    std::vector<Mesh *> visuals;
    Mat local = Mat::Identity();
    double background[3] = {0, 0, 0};
    ~Frame() override {
        for (Frame *c : children) {
            // A child that someone else still holds lives on as a root; without this its World
            // would follow a pointer to a deleted frame.
            c->parent = nullptr;
            c->Release();
        }
        for (Light *l : lights) l->Release();
        for (Mesh *v : visuals) v->Release();
    }
    // A point passes through this frame's matrix first and then through each ancestor's. It is
    // worked out anew on each call, so moving a parent needs no update of its children.
    Mat World() const { return parent ? local * parent->World() : local; }
    const Frame *Root() const { return parent ? parent->Root() : this; }
    HRESULT AddLight(IDirect3DRMLight *p) override {
        if (!p) return D3DRMERR_BADVALUE;
        p->AddRef();
        lights.push_back(static_cast<Light *>(p));
        return D3DRM_OK;
    }
    HRESULT AddVisual(IDirect3DRMMeshBuilder *p) override {
        if (!p) return D3DRMERR_BADVALUE;
        // One mesh may hang in several frames; it is drawn once for each, with that frame's
        // transform.
        p->AddRef();
        visuals.push_back(static_cast<Mesh *>(p));
        return D3DRM_OK;
    }
    // the parent's space from the reference frame's
    Mat FromRef(IDirect3DRMFrame *ref) const {
        // A null reference means world space. Going out to the world and back in through the
        // parent's inverse works for any two frames, related or not.
        const Mat refWorld = ref ? static_cast<Frame *>(ref)->World() : Mat::Identity();
        return refWorld * Inverse(parent ? parent->World() : Mat::Identity());
    }
    // With the parent at x = 10 and no reference, a position of x = 3 is stored as -7, and World
    // brings it back to 3. Only the translation row changes, so rotation and scale stay.
    HRESULT SetPosition(IDirect3DRMFrame *ref, D3DVALUE x, D3DVALUE y, D3DVALUE z) override {
        const double p[3] = {x, y, z};
        double q[3];
        FromRef(ref).Apply(p, q);
        for (int j = 0; j < 3; ++j) local.m[3][j] = q[j];
        return D3DRM_OK;
    }
    HRESULT SetRotation(IDirect3DRMFrame *ref, D3DVALUE x, D3DVALUE y, D3DVALUE z, D3DVALUE theta) override {
        // The product may carry a translation too, but only the 3 x 3 part is copied, so the
        // position stays. A scale held in those nine cells is replaced.
        Mat r = Rotation(x, y, z, theta) * FromRef(ref);
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j) local.m[i][j] = r.m[i][j];
        return D3DRM_OK;
    }
    // The order decides the result: if local moves by 10, a scale of 2 put before it takes 1 to 2
    // and then 12, while put after it takes 1 to 11 and then 22. An unknown mode is refused and
    // leaves local as it was.
    HRESULT Combine(int combine, const Mat &t) {
        switch (combine) {
        case D3DRMCOMBINE_REPLACE: local = t; break;
        case D3DRMCOMBINE_BEFORE: local = t * local; break;
        case D3DRMCOMBINE_AFTER: local = local * t; break;
        default: return D3DRMERR_BADVALUE;
        }
        return D3DRM_OK;
    }
    // Turns about the origin: with BEFORE the frame spins in place, with AFTER its position swings
    // round the parent's origin as well.
    HRESULT AddRotation(int combine, D3DVALUE x, D3DVALUE y, D3DVALUE z, D3DVALUE theta) override {
        return Combine(combine, Rotation(x, y, z, theta));
    }
    HRESULT AddScale(int combine, D3DVALUE sx, D3DVALUE sy, D3DVALUE sz) override {
        Mat s = Mat::Identity();
        s.m[0][0] = sx, s.m[1][1] = sy, s.m[2][2] = sz;
        return Combine(combine, s);
    }
    HRESULT AddTranslation(int combine, D3DVALUE x, D3DVALUE y, D3DVALUE z) override {
        Mat t = Mat::Identity();
        t.m[3][0] = x, t.m[3][1] = y, t.m[3][2] = z;
        return Combine(combine, t);
    }
    HRESULT SetSceneBackgroundRGB(D3DVALUE r, D3DVALUE g, D3DVALUE b) override {
        background[0] = r, background[1] = g, background[2] = b;
        return D3DRM_OK;
    }
    HRESULT Move(D3DVALUE) override { return D3DRM_OK; } // frames here have no motion
    // Gives the transform relative to the parent, not World, narrowed to D3DVALUE.
    HRESULT GetTransform(D3DVALUE m[4][4]) override {
        for (int i = 0; i < 4; ++i)
            for (int j = 0; j < 4; ++j) m[i][j] = static_cast<D3DVALUE>(local.m[i][j]);
        return D3DRM_OK;
    }
};

// Owns the picture: a bitmap selected into a memory DC and the OpenGL context that draws on that
// DC. Viewports share it, each within its own rectangle.
struct Device final : Counted<IDirect3DRMDevice> {
    Clipper *clipper = nullptr;
    int width = 0, height = 0;
    DWORD quality = D3DRMSHADE_GOURAUD | D3DRMLIGHT_ON | D3DRMFILL_SOLID, shades = 32, textureQuality = 0;
    BOOL dither = TRUE;
    HDC mem = nullptr;
    HBITMAP dib = nullptr;
    HGDIOBJ old = nullptr;
    HGLRC rc = nullptr;
    // Undoes Make in reverse: the context goes before its DC, and the bitmap is selected out
    // before it is deleted. Each handle is tested, so this also clears up after a Make that
    // stopped halfway.
    ~Device() override {
        if (rc) wglDeleteContext(rc);
        if (mem) {
            SelectObject(mem, old);
            DeleteDC(mem);
        }
        if (dib) DeleteObject(reinterpret_cast<HGDIOBJ>(dib));
        Drop(clipper);
    }
    // Expects width and height to be set. On failure it returns at once and leaves whatever was
    // created to the destructor.
    bool Make() {
        BITMAPINFO bi{};
        bi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        bi.bmiHeader.biWidth = width;
        // A negative height asks for a bitmap with its top row first.
        bi.bmiHeader.biHeight = -height;
        bi.bmiHeader.biPlanes = 1;
        bi.bmiHeader.biBitCount = 32;
        bi.bmiHeader.biCompression = BI_RGB;
        void *bits = nullptr;
        dib = CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
        mem = dib ? CreateCompatibleDC(nullptr) : nullptr;
        if (!mem) return false;
        // Has to come before the pixel format and context, since a new memory DC starts out with a
        // 1 x 1 monochrome bitmap.
        old = SelectObject(mem, reinterpret_cast<HGDIOBJ>(dib));
        PIXELFORMATDESCRIPTOR p{};
        p.nSize = sizeof p;
        p.nVersion = 1;
        p.dwFlags = PFD_SUPPORT_OPENGL | PFD_DRAW_TO_BITMAP;
        p.cColorBits = 32;
        p.cDepthBits = 16;
        const int format = ChoosePixelFormat(mem, &p);
        // wglCreateContext needs a DC that already has its pixel format.
        if (!format || !SetPixelFormat(mem, format, &p)) return false;
        rc = wglCreateContext(mem);
        return rc != nullptr;
    }
    HRESULT SetQuality(D3DRMRENDERQUALITY q) override {
        quality = q;
        return D3DRM_OK;
    }
    D3DRMRENDERQUALITY GetQuality() override { return quality; }
    HRESULT SetShades(DWORD n) override {
        shades = n;
        return D3DRM_OK;
    }
    DWORD GetShades() override { return shades; }
    HRESULT SetDither(BOOL b) override {
        dither = b;
        return D3DRM_OK;
    }
    BOOL GetDither() override { return dither; }
    HRESULT SetTextureQuality(DWORD q) override {
        textureQuality = q;
        return D3DRM_OK;
    }
    DWORD GetTextureQuality() override { return textureQuality; }
    DWORD GetWidth() override { return static_cast<DWORD>(width); }
    DWORD GetHeight() override { return static_cast<DWORD>(height); }
    // Copies the last rendered picture to the top left of the window's client area, unscaled. It
    // draws nothing new, so Render comes first; without a window it fails.
    HRESULT Update() override {
        HDC dc = clipper->wnd ? GetDC(clipper->wnd) : nullptr;
        if (!dc) return D3DRMERR_FAILED;
        BitBlt(dc, 0, 0, width, height, mem, 0, 0, SRCCOPY);
        ReleaseDC(clipper->wnd, dc);
        return D3DRM_OK;
    }
};

// Ties a camera frame to a rectangle of a device's picture and holds a reference to both, so they
// outlive the caller's own references.
struct Viewport final : Counted<IDirect3DRMViewport> {
    Device *device = nullptr;
    Frame *camera = nullptr;
    int x = 0, y = 0, width = 0, height = 0;
    double front = 1, back = 100, field = 0.5;
    bool clear = false;
    ~Viewport() override {
        Drop(camera);
        Drop(device);
    }
    HRESULT SetBack(D3DVALUE b) override {
        // The far plane has to lie beyond the near one, or glFrustum in Render would get an empty
        // or reversed range.
        if (b <= front) return D3DRMERR_BADVALUE;
        back = b;
        return D3DRM_OK;
    }
    D3DVALUE GetBack() override { return static_cast<D3DVALUE>(back); }
    HRESULT Clear() override {
        // Only noted here, because the background colour belongs to the scene, which is not known
        // until Render.
        clear = true;
        return D3DRM_OK;
    }
    DWORD GetWidth() override { return static_cast<DWORD>(width); }
    DWORD GetHeight() override { return static_cast<DWORD>(height); }

    struct Lighting {
        double ambient[3] = {0, 0, 0};
        std::vector<std::pair<const Light *, Mat>> points; // with their frames' world
    };
    // Walks the tree below f, depth first, and flattens it into lists of lights and meshes paired
    // with their world matrices. Ambient lights have no place, so they are simply summed.
    static void Gather(const Frame *f, Lighting &l, std::vector<std::pair<const Mesh *, Mat>> &meshes) {
        const Mat w = f->World();
        for (const Light *light : f->lights) {
            if (light->type == D3DRMLIGHT_AMBIENT)
                for (int j = 0; j < 3; ++j) l.ambient[j] += light->rgb[j];
            else
                l.points.emplace_back(light, w);
        }
        for (const Mesh *m : f->visuals) meshes.emplace_back(m, w);
        for (const Frame *c : f->children) Gather(c, l, meshes);
    }

    // Draws the scene as seen from the camera. Positions, normals and colours are all worked out
    // here in world space; OpenGL gets finished colours and view coordinates and does the
    // projection, depth test and filling.
    HRESULT Render(IDirect3DRMFrame *pScene) override {
        if (!pScene || !device || !camera) return D3DRMERR_BADOBJECT;
        const Frame *scene = static_cast<Frame *>(pScene);
        Lighting lighting;
        std::vector<std::pair<const Mesh *, Mat>> meshes;
        Gather(scene, lighting, meshes);
        // The camera's World leads from the camera to the world, so its inverse brings world
        // points before the camera.
        const Mat view = Inverse(camera->World());
        if (!wglMakeCurrent(device->mem, device->rc)) return D3DRMERR_FAILED;
        // OpenGL counts rows from the bottom. In a device 480 high, a viewport at y = 10 with
        // height 100 starts at 370.
        glViewport(x, device->height - y - height, width, height);
        glEnable(GL_SCISSOR_TEST);
        // glClear ignores the viewport but obeys the scissor, so this keeps the clear from wiping
        // the device's other viewports.
        glScissor(x, device->height - y - height, width, height);
        if (clear) {
            glClearColor(static_cast<float>(scene->background[0]), static_cast<float>(scene->background[1]),
                         static_cast<float>(scene->background[2]), 1);
            glClearDepth(1);
            glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
            // One Clear serves one Render. Without another, the next scene is drawn over the
            // picture and depths already there.
            clear = false;
        }
        // the field is half the larger side at the front plane; GL looks
        // along -z, so view z is negated on the way
        const double m = std::max(width, height), hx = field * width / m, hy = field * height / m;
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        // For 640 x 480 and a field of 0.5, m is 640, hx 0.5 and hy 0.375, so both directions have
        // the same scale. The factor front places these half sizes on the near plane.
        glFrustum(-hx * front, hx * front, -hy * front, hy * front, front, back);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        // Quality packs three choices, taken apart by masks: filling in 0x1C0, light in 0x38 and
        // shading in the low three bits.
        const DWORD q = device->quality;
        const int fill = q & 0x1C0;
        glPolygonMode(GL_FRONT_AND_BACK, fill == D3DRMFILL_POINTS ? GL_POINT
                                         : fill == D3DRMFILL_WIREFRAME ? GL_LINE
                                                                        : GL_FILL);
        const bool lit = (q & 0x38) != D3DRMLIGHT_OFF, gouraud = (q & 7) == D3DRMSHADE_GOURAUD;
        glShadeModel(gouraud ? GL_SMOOTH : GL_FLAT);
        // Faces show from both sides, whichever way their vertices run; the lighting below treats
        // both sides alike too.
        glDisable(GL_CULL_FACE);
        // shade computes the colours itself, and OpenGL's lighting would replace them.
        glDisable(GL_LIGHTING);
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(GL_LESS);
        for (const auto &[mesh, world] : meshes)
            for (const Face *face : mesh->faces) {
                const size_t n = face->xyz.size() / 3;
                if (n < 3) continue;
                std::vector<double> w(n * 3);
                // Into world space, where the lights' positions are also given.
                for (size_t i = 0; i < n; ++i) world.Apply(&face->xyz[i * 3], &w[i * 3]);
                // the face's normal in the scene (Newell's method)
                double nx = 0, ny = 0, nz = 0;
                for (size_t i = 0; i < n; ++i) {
                    // The remainder joins the last vertex to the first, closing the outline.
                    const double *a = &w[i * 3], *b = &w[((i + 1) % n) * 3];
                    // Summing over the edges tolerates repeated or collinear vertices. The unit
                    // square (0,0), (1,0), (1,1), (0,1) at z = 0 sums to nz = 2, which is scaled
                    // to 0, 0, 1 below.
                    nx += (a[1] - b[1]) * (a[2] + b[2]);
                    ny += (a[2] - b[2]) * (a[0] + b[0]);
                    nz += (a[0] - b[0]) * (a[1] + b[1]);
                }
                const double len = std::sqrt(nx * nx + ny * ny + nz * nz);
                // A face without area keeps a zero normal, and point lights away from the shaded
                // point then add nothing to it.
                if (len > 0) nx /= len, ny /= len, nz /= len;
                // Colour of the face at world point p: its own colour if unlit, otherwise that
                // colour times the sum of ambient and point light.
                auto shade = [&](const double *p, double out[3]) {
                    for (int j = 0; j < 3; ++j) out[j] = face->rgb[j];
                    if (!lit) return;
                    double light[3] = {lighting.ambient[0], lighting.ambient[1], lighting.ambient[2]};
                    for (const auto &[pl, lw] : lighting.points) {
                        const double o[3] = {0, 0, 0};
                        double lp[3];
                        // The frame's origin taken to the world is where the light stands.
                        lw.Apply(o, lp);
                        double d[3] = {lp[0] - p[0], lp[1] - p[1], lp[2] - p[2]};
                        const double dl = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
                        // The cosine between the normal and the direction to the light. The
                        // absolute value lights both sides, so the winding does not matter; a
                        // point exactly at the light gets 1 and avoids dividing by zero. Distance
                        // does not dim the light.
                        const double k = dl > 0 ? std::fabs(nx * d[0] + ny * d[1] + nz * d[2]) / dl : 1.0;
                        for (int j = 0; j < 3; ++j) light[j] += pl->rgb[j] * k;
                    }
                    // Ambient 0.2 plus a light of 1.0 at 60 degrees makes 0.7, so a face colour of
                    // 0.5 gives 0.35. Sums above 1 are cut off after the multiplication.
                    for (int j = 0; j < 3; ++j) out[j] = std::min(1.0, face->rgb[j] * light[j]);
                };
                double centre[3] = {0, 0, 0};
                for (size_t i = 0; i < n; ++i)
                    for (int j = 0; j < 3; ++j) centre[j] += w[i * 3 + j] / static_cast<double>(n);
                double flat[3];
                // One colour for the whole face, taken at the average of its vertices; Gouraud
                // shading calls shade at each vertex instead.
                shade(centre, flat);
                glBegin(GL_POLYGON);
                for (size_t i = 0; i < n; ++i) {
                    double c[3];
                    if (gouraud) shade(&w[i * 3], c);
                    else std::memcpy(c, flat, sizeof c);
                    // glVertex takes the current colour, so the colour is set first.
                    glColor3d(c[0], c[1], c[2]);
                    double v[3];
                    view.Apply(&w[i * 3], v);
                    glVertex3d(v[0], v[1], -v[2]);
                }
                glEnd();
            }
        glDisable(GL_SCISSOR_TEST);
        // Leaves no context current between calls, so each Render starts by binding its own
        // device's context.
        wglMakeCurrent(nullptr, nullptr);
        return D3DRM_OK;
    }
};

struct RM final : Counted<IDirect3DRM> {
    // A frame with a parent has two references, the caller's and the parent's, so it stays in the
    // scene after the caller releases its own.
    HRESULT CreateFrame(IDirect3DRMFrame *parent, IDirect3DRMFrame **pp) override {
        if (!pp) return D3DRMERR_BADVALUE;
        auto *f = new Frame;
        if (parent) {
            f->parent = static_cast<Frame *>(parent);
            f->AddRef(); // the parent's
            f->parent->children.push_back(f);
        }
        *pp = f;
        return D3DRM_OK;
    }
    HRESULT CreateLightRGB(int type, D3DVALUE r, D3DVALUE g, D3DVALUE b, IDirect3DRMLight **pp) override {
        // Type and pointer are checked before anything is allocated, so a refusal has nothing to
        // free.
        if (!pp || (type != D3DRMLIGHT_AMBIENT && type != D3DRMLIGHT_POINT)) return D3DRMERR_BADVALUE;
        auto *l = new Light;
        l->type = type;
        l->SetColorRGB(r, g, b);
        *pp = l;
        return D3DRM_OK;
    }
    HRESULT CreateMeshBuilder(IDirect3DRMMeshBuilder **pp) override {
        if (!pp) return D3DRMERR_BADVALUE;
        *pp = new Mesh;
        return D3DRM_OK;
    }
    HRESULT CreateDeviceFromClipper(IDirectDrawClipper *clipper, const void *, int width, int height,
                                    IDirect3DRMDevice **pp) override {
        if (!pp || !clipper || width <= 0 || height <= 0) return D3DRMERR_BADVALUE;
        auto *d = new Device;
        d->clipper = static_cast<Clipper *>(clipper);
        // Taken before Make, because the Release on failure drops the clipper in the destructor
        // and must have a reference to give back.
        clipper->AddRef();
        d->width = width, d->height = height;
        if (!d->Make()) {
            d->Release();
            return D3DRMERR_FAILED;
        }
        *pp = d;
        return D3DRM_OK;
    }
    HRESULT CreateViewport(IDirect3DRMDevice *device, IDirect3DRMFrame *camera, DWORD x, DWORD y, DWORD width,
                           DWORD height, IDirect3DRMViewport **pp) override {
        // Refusing a width or height of 0 also keeps Render from dividing by a larger side of 0.
        if (!pp || !device || !camera || !width || !height) return D3DRMERR_BADVALUE;
        auto *v = new Viewport;
        v->device = static_cast<Device *>(device);
        v->camera = static_cast<Frame *>(camera);
        device->AddRef();
        camera->AddRef();
        v->x = static_cast<int>(x), v->y = static_cast<int>(y);
        v->width = static_cast<int>(width), v->height = static_cast<int>(height);
        *pp = v;
        return D3DRM_OK;
    }
    HRESULT SetDefaultTextureColors(DWORD) override { return D3DRM_OK; }
    HRESULT SetDefaultTextureShades(DWORD) override { return D3DRM_OK; }
};

} // namespace

YX_EXTERN_C YX_EXPORT HRESULT Direct3DRMCreate(IDirect3DRM **ppRM) {
    if (!ppRM) return D3DRMERR_BADVALUE;
    *ppRM = new RM;
    return D3DRM_OK;
}

YX_EXTERN_C YX_EXPORT HRESULT DirectDrawCreateClipper(DWORD, IDirectDrawClipper **ppClipper, void *pOuter) {
    // A non-null pOuter asks for COM aggregation, which is refused before a clipper is made.
    if (!ppClipper || pOuter) return D3DRMERR_BADVALUE;
    *ppClipper = new Clipper;
    return D3DRM_OK;
}
