#pragma once

namespace taliven {

// 2 x 3 affine transform mapping (x, y) to (a x + b y + tx, c x + d y + ty); identity when made.
// Translate, Scale and Rotate multiply on the right (the new step applies to points first). After
// every operation entries smaller in magnitude than Epsilon become exactly 0.
class CMatrix2D {
public:
    static constexpr float Epsilon = 1.1920929e-7f;

    CMatrix2D() = default;
    // A copy of other, inverted when invert is true.
    CMatrix2D(const CMatrix2D& other, bool invert);
    CMatrix2D(const CMatrix2D&) = default;
    CMatrix2D& operator=(const CMatrix2D&) = default;

    void SetIdentity();
    void Assign(const CMatrix2D& other);
    void Translate(float x, float y);
    void Scale(float sx, float sy);
    void Rotate(float radians);
    // A singular matrix is left unchanged.
    void Invert();
    void TransformPoint(float x, float y, float& outX, float& outY) const;
    // True unless the linear part is exactly the identity.
    bool HasLinearPart() const;
    // Equal within Epsilon: the linear part only, or all six entries.
    bool Compare(const CMatrix2D& other, bool linearOnly) const;
    bool Equals(const CMatrix2D& other) const;
    bool NotEquals(const CMatrix2D& other) const;
    void Snap();

    float a = 1.0f;
    float b = 0.0f;
    float tx = 0.0f;
    float c = 0.0f;
    float d = 1.0f;
    float ty = 0.0f;
};

} // namespace taliven
