// Velmo machine: a single-cylinder Scotch-yoke engine.
//
// One fixed camera, black background.  The frame number (0..23) is passed
// on the command line as  Declare=Frame=N; Declare=Icon=1 switches to the
// square application icon view on a transparent background (render with +UA).
//   frames  0..11  crank turns 30 degrees per frame, glass cylinder in place
//   frame  12      same crank position as frame 11, glass cylinder wall gone
//   frames 13..23  one more entry of the Teardown list is gone per frame,
//                  ending with the piston, rod and yoke plus the loose
//                  needle bearing that used to sit on the crank pin.
//
// Units are centimetres.  The crankshaft runs along +z (away from the
// viewer), the piston moves along +y.

#version 3.7;

#ifndef (Frame) #declare Frame = 0; #end

global_settings {
  assumed_gamma 1.0
  max_trace_level 12
  ambient_light rgb 0
}

// ---------------------------------------------------------------------------
// Frame bookkeeping
// ---------------------------------------------------------------------------

// Removal order: entry k is gone from frame 12+k onwards.
#declare Teardown = array[12] {
  "cylinder_wall",   // 12  glass cylinder wall
  "tie_rods",        // 13  four tie rods with their nuts
  "cylinder_head",   // 14  brass cylinder head
  "cylinder_foot",   // 15  cylinder foot flange (lifts off over the piston)
  "columns",         // 16  two columns that carried the foot flange
  "flywheel",        // 17  flywheel at the back end of the shaft
  "crank_disc",      // 18  crank disc with its pin (the needle bearing stays
                     //     behind in the yoke slot)
  "crankshaft",      // 19  crankshaft
  "main_bearings",   // 20  both pillow blocks
  "base_bolts",      // 21  four hold-down bolts
  "base_plate",      // 22  base plate
  "needle_bearing"   // 23  needle bearing taken out of the yoke slot and
                     //     laid down beside the yoke
}

#declare Removed_Count = max(0, min(12, Frame - 11));

#macro Present(Name)
  #local Found = -1;
  #for (K, 0, dimension_size(Teardown, 1) - 1)
    #if (strcmp(Teardown[K], Name) = 0) #local Found = K; #end
  #end
  #if (Found < 0) #error concat("unknown part in Present(): ", Name) #end
  (Found >= Removed_Count)
#end

// Crank angle: 0 = crank pin at the top, turning clockwise seen from the front.
#declare Crank_Angle = (Frame <= 11 ? Frame : 11) * 30;

// ---------------------------------------------------------------------------
// Kinematics (Scotch yoke)
// ---------------------------------------------------------------------------

#declare Shaft_Y   = 3.0;     // crankshaft axis height
#declare Throw     = 1.1;     // crank radius
#declare Pin_X     = Throw * sin(radians(Crank_Angle));
#declare Pin_Y     = Shaft_Y + Throw * cos(radians(Crank_Angle));

// The yoke, rod and piston move as one rigid body; the yoke slot centre
// always sits at the crank pin height.
#declare Slot_H        = 0.92;     // slot height = needle bearing OD + clearance
#declare Slot_Half_L   = 1.62;     // slot half length (> Throw + bearing radius)
#declare Yoke_Half_W   = 2.02;
#declare Yoke_Rim      = 0.32;
#declare Yoke_Half_T   = 0.26;     // half thickness along z
#declare Rod_Len       = 2.85;      // yoke top to piston bottom
#declare Piston_R      = 1.5;
#declare Piston_H      = 1.3;
#declare Yoke_Y        = Pin_Y;
#declare Liner_T       = 0.07;     // brass slide strips in the slot
#declare Yoke_Top      = Yoke_Y + Slot_H/2 + Liner_T + Yoke_Rim;
#declare Piston_Bottom = Yoke_Top + Rod_Len;

// Fixed frame geometry
#declare Base_Top      = 0.5;
#declare Foot_Bottom   = 5.2;
#declare Foot_Top      = 5.6;
#declare Bore_R        = 1.55;
#declare Wall_R        = 1.82;
#declare Head_Bottom   = 9.6;
#declare Head_Top      = 10.15;
#declare Disc_Z0       = 0.32;     // crank disc front face
#declare Disc_Z1       = 0.72;     // crank disc back face
#declare Front_Brg_Z   = 1.75;
#declare Rear_Brg_Z    = 3.45;
#declare Fly_Z         = 4.55;

// ---------------------------------------------------------------------------
// Camera, lights, environment
// ---------------------------------------------------------------------------

#ifdef (Icon)
// Application icon: a close, square view of the assembled machine, a
// little more from the front, so the brass head, the glass cylinder and the
// brass crank disc stay apart even at small sizes.
camera {
  location <-9.0, 8.5, -16.5>
  look_at  <0.4, 4.9, 1.8>
  right    x
  angle    38
}
#else
camera {
  location <-14.5, 10.0, -14.0>
  look_at  <0.1, 4.6, 2.0>
  right    x * 1014/734
  angle    54
}
#end

// Key light: soft area light high at the front left.
light_source {
  <-14, 22, -16>
  color rgb <1.0, 0.97, 0.92> * 1.15
  area_light <4, 0, 0>, <0, 0, 4>, 4, 4
  adaptive 1
  circular
  orient
}
// Fill from the right, no shadows.
light_source { <16, 8, -10> color rgb <0.75, 0.82, 0.95> * 0.45 shadowless }
// Rim light from behind to separate the parts from the black background.
light_source { <6, 14, 22> color rgb <0.9, 0.92, 1.0> * 0.55 shadowless }

#ifdef (Icon)
background { rgbt <0, 0, 0, 1> }   // transparent around the icon (+UA)
#else
background { rgb 0 }
#end

// Studio surroundings seen only in reflections (never by the camera),
// so metal and glass have something to reflect while the background
// stays black: a dim dome plus two tall soft boxes.
sphere {
  0, 200
  hollow
  no_image
  no_shadow
  texture {
    pigment {
      gradient y
      color_map {
        [0.00 rgb 0.015]
        [0.50 rgb 0.03]
        [0.70 rgb 0.12]
        [0.90 rgb 0.35]
        [1.00 rgb 0.45]
      }
      scale 400 translate -200*y
    }
    finish { emission 1 diffuse 0 }
  }
}
#declare Soft_Box = box {
  <-3, -12, -0.1>, <3, 30, 0.1>
  no_image
  no_shadow
  texture { pigment { rgb 1 } finish { emission 1.3 diffuse 0 } }
}
object { Soft_Box rotate -35*y translate <-22, 0, -24> }
object { Soft_Box scale <1.4, 1, 1> rotate 40*y translate < 24, 0, -14> }
object { Soft_Box scale <0.6, 1, 1> rotate 180*y translate < 4, 0, 30> }

// ---------------------------------------------------------------------------
// Materials
// ---------------------------------------------------------------------------

#declare F_Metal = finish {
  ambient 0 diffuse 0.55
  specular 0.7 roughness 0.012
  metallic
  reflection { 0.28 metallic }
  brilliance 1.6
}

#declare T_Steel = texture {
  pigment { rgb <0.56, 0.58, 0.62> }
  finish { F_Metal }
}
#declare T_Dark_Steel = texture {
  pigment { rgb <0.26, 0.27, 0.30> }
  finish { F_Metal reflection { 0.22 metallic } }
}
#declare T_Brass = texture {
  pigment { rgb <0.80, 0.58, 0.22> }
  finish { F_Metal reflection { 0.32 metallic } }
}
#declare T_Aluminium = texture {
  pigment { rgb <0.70, 0.72, 0.75> }
  finish  { F_Metal reflection { 0.22 metallic } roughness 0.03 }
}
// Turned aluminium: fine concentric tool marks around the part's own axis.
#declare T_Turned_Aluminium = texture {
  pigment { rgb <0.72, 0.74, 0.77> }
  normal  { onion 0.5 scale 0.05 }
  finish  { F_Metal reflection { 0.22 metallic } roughness 0.025 }
}
#declare T_Blued = texture {
  pigment { rgb <0.16, 0.22, 0.36> }
  finish { F_Metal reflection { 0.25 metallic } }
}

#declare M_Glass = material {
  texture {
    pigment { rgbf <0.90, 0.96, 1.0, 0.94> }
    finish {
      ambient 0 diffuse 0.04
      specular 0.9 roughness 0.004
      reflection { 0.05, 0.6 fresnel on }
      conserve_energy
    }
  }
  interior { ior 1.5 }
}

// ---------------------------------------------------------------------------
// Small parts
// ---------------------------------------------------------------------------

// Hex nut / bolt head, axis along y, sitting on y=0, across-flats AF.
#macro Hex(AF, H)
  intersection {
    box { <-AF/2, -0.01, -AF>, <AF/2, H + 0.01, AF> }
    box { <-AF/2, -0.01, -AF>, <AF/2, H + 0.01, AF> rotate 60*y }
    box { <-AF/2, -0.01, -AF>, <AF/2, H + 0.01, AF> rotate -60*y }
    // chamfer
    cone { <0, 0, 0>, AF*0.5/cos(radians(30))*1.25, <0, H, 0>, AF*0.5 }
  }
#end

// Hex nut with the stud end showing Thread_Len above it.
#macro Hex_Nut(AF, H, Thread_Len)
  #if (Thread_Len > 0)
    union {
      Hex(AF, H)
      cylinder { 0, (H + Thread_Len)*y, AF*0.3 }
    }
  #else
    object { Hex(AF, H) }
  #end
#end

// Rounded plate in the xz plane, from y=Y0 to Y1, half sizes HX, HZ, corner R.
#macro Rounded_Plate(HX, HZ, Y0, Y1, R)
  union {
    box { <-HX + R, Y0, -HZ>, <HX - R, Y1, HZ> }
    box { <-HX, Y0, -HZ + R>, <HX, Y1, HZ - R> }
    cylinder { <-HX + R, Y0, -HZ + R>, <-HX + R, Y1, -HZ + R>, R }
    cylinder { < HX - R, Y0, -HZ + R>, < HX - R, Y1, -HZ + R>, R }
    cylinder { <-HX + R, Y0,  HZ - R>, <-HX + R, Y1,  HZ - R>, R }
    cylinder { < HX - R, Y0,  HZ - R>, < HX - R, Y1,  HZ - R>, R }
  }
#end

// Needle bearing (drawn cup with a ring of needles), axis along z,
// centred on the origin.
#declare Needle_OD = 0.90;
#declare Needle_ID = 0.56;
#declare Needle_L  = 0.60;
#declare Needle_Bearing = union {
  difference {
    cylinder { <0, 0, -Needle_L/2>, <0, 0, Needle_L/2>, Needle_OD/2 }
    cylinder { <0, 0, -Needle_L>,   <0, 0, Needle_L>,   Needle_OD/2 - 0.07 }
    texture { T_Steel }
  }
  // lips of the drawn cup
  #for (S, -1, 1, 2)
    difference {
      cylinder { <0, 0, S*(Needle_L/2 - 0.035)>, <0, 0, S*Needle_L/2>, Needle_OD/2 - 0.02 }
      cylinder { <0, 0, -Needle_L>, <0, 0, Needle_L>, Needle_OD/2 - 0.11 }
      texture { T_Steel }
    }
  #end
  #for (K, 0, 19)
    cylinder {
      <0, Needle_ID/2 + 0.045, -Needle_L/2 + 0.04>,
      <0, Needle_ID/2 + 0.045,  Needle_L/2 - 0.04>, 0.044
      rotate K * 360/20 * z
      texture { T_Brass }
    }
  #end
}

// ---------------------------------------------------------------------------
// Moving group: piston, rod and yoke
// ---------------------------------------------------------------------------

// Steel yoke frame with brass slide strips lining the top and bottom of
// the slot; the needle bearing on the crank pin rolls between them.
#declare Yoke_Out_H = Slot_H/2 + Liner_T + Yoke_Rim;   // half height
#declare Yoke = union {
  difference {
    union {
      box { <-Yoke_Half_W, -Yoke_Out_H, -Yoke_Half_T>, <Yoke_Half_W, Yoke_Out_H, Yoke_Half_T> }
      // boss where the rod enters
      cylinder { <0, Yoke_Out_H - 0.05, 0>, <0, Yoke_Out_H + 0.30, 0>, 0.42 }
    }
    // the slot, with round ends
    #local Cut_R = Slot_H/2 + Liner_T;
    box { <-Slot_Half_L + Cut_R, -Cut_R, -1>, <Slot_Half_L - Cut_R, Cut_R, 1> }
    cylinder { <-Slot_Half_L + Cut_R, 0, -1>, <-Slot_Half_L + Cut_R, 0, 1>, Cut_R }
    cylinder { < Slot_Half_L - Cut_R, 0, -1>, < Slot_Half_L - Cut_R, 0, 1>, Cut_R }
    texture { T_Steel }
  }
  #for (S, -1, 1, 2)
    box { <-Slot_Half_L + Cut_R, S*Slot_H/2, -Yoke_Half_T + 0.02>,
          < Slot_Half_L - Cut_R, S*(Slot_H/2 + Liner_T + 0.01), Yoke_Half_T - 0.02>
          texture { T_Brass } }
  #end
  // grease nipple on the top rim
  cylinder { <1.35, Yoke_Out_H - 0.01, 0>, <1.35, Yoke_Out_H + 0.16, 0>, 0.08 texture { T_Brass } }
  sphere { <1.35, Yoke_Out_H + 0.2, 0>, 0.08 texture { T_Brass } }
}

#declare Piston = union {
  difference {
    union {
      cylinder { <0, 0, 0>, <0, Piston_H - 0.08, 0>, Piston_R }
      cone { <0, Piston_H - 0.08, 0>, Piston_R, <0, Piston_H, 0>, Piston_R - 0.08 }
    }
    // ring grooves
    #for (K, 0, 2)
      difference {
        cylinder { <0, Piston_H - 0.28 - K*0.22, 0>, <0, Piston_H - 0.20 - K*0.22, 0>, Piston_R + 0.1 }
        cylinder { <0, Piston_H - 0.30 - K*0.22, 0>, <0, Piston_H - 0.18 - K*0.22, 0>, Piston_R - 0.10 }
      }
    #end
    texture { T_Turned_Aluminium }
  }
  // piston rings
  #for (K, 0, 1)
    difference {
      cylinder { <0, Piston_H - 0.275 - K*0.22, 0>, <0, Piston_H - 0.205 - K*0.22, 0>, Piston_R - 0.005 }
      cylinder { <0, Piston_H - 0.3 - K*0.22, 0>, <0, Piston_H - 0.18 - K*0.22, 0>, Piston_R - 0.09 }
      texture { T_Dark_Steel }
    }
  #end
  // crown nut holding the rod
  object { Hex_Nut(0.55, 0.25, 0.1) translate Piston_H*y texture { T_Steel } }
}

#declare Rod_Top = Piston_Bottom + 0.02;
#declare Moving_Group = union {
  object { Yoke translate Yoke_Y*y }
  cylinder { <0, Yoke_Top, 0>, <0, Rod_Top, 0>, 0.22 texture { T_Steel } }
  // rod shoulder under the piston
  cylinder { <0, Piston_Bottom - 0.18, 0>, <0, Piston_Bottom, 0>, 0.42 texture { T_Steel } }
  object { Piston translate Piston_Bottom*y }
}

// ---------------------------------------------------------------------------
// Crank parts
// ---------------------------------------------------------------------------

#declare Shaft_R = 0.30;
#declare Disc_R  = 1.75;

#declare Crank_Disc = union {
  difference {
    cylinder { <0, 0, Disc_Z0>, <0, 0, Disc_Z1>, Disc_R }
    // balance cut-outs opposite the pin
    cylinder { <-0.75, -0.85, 0>, <-0.75, -0.85, 2>, 0.32 }
    cylinder { < 0.75, -0.85, 0>, < 0.75, -0.85, 2>, 0.32 }
    // chamfer ring on the front face
    difference {
      cylinder { <0, 0, Disc_Z0 - 0.1>, <0, 0, Disc_Z0 + 0.06>, Disc_R + 0.1 }
      cone { <0, 0, Disc_Z0 - 0.1>, Disc_R - 0.16, <0, 0, Disc_Z0 + 0.06>, Disc_R }
    }
    texture { T_Brass }
  }
  // hub with its nut on the shaft end
  object { Hex_Nut(0.62, 0.22, 0.08) rotate -90*x translate <0, 0, Disc_Z0> texture { T_Steel } }
  // crank pin
  cylinder { <0, Throw, Disc_Z0 + 0.01>, <0, Throw, -Yoke_Half_T - 0.12>, Needle_ID/2 texture { T_Steel } }
  cylinder { <0, Throw, -Yoke_Half_T - 0.12>, <0, Throw, -Yoke_Half_T - 0.2>, Needle_ID/2 + 0.08 texture { T_Steel } }
  rotate -Crank_Angle*z
  translate Shaft_Y*y
}

#declare Crankshaft = union {
  cylinder { <0, 0, Disc_Z1 - 0.02>, <0, 0, Fly_Z + 0.95>, Shaft_R }
  // drive coupling on the rear end
  difference {
    union {
      cylinder { <0, 0, Fly_Z + 0.75>, <0, 0, Fly_Z + 1.05>, 0.42 }
      cylinder { <0, 0, Fly_Z + 1.05>, <0, 0, Fly_Z + 1.27>, 0.85 }
    }
    #for (K, 0, 3)
      cylinder { <0, 0.62, Fly_Z + 1.0>, <0, 0.62, Fly_Z + 1.4>, 0.09 rotate (45 + K*90)*z }
    #end
  }
  box { <-0.07, Shaft_R - 0.05, Fly_Z + 0.8>, <0.07, 0.45, Fly_Z + 1.25> }
  // collar behind the disc
  cylinder { <0, 0, Disc_Z1>, <0, 0, Disc_Z1 + 0.25>, Shaft_R + 0.14 }
  // key
  box { <-0.07, Shaft_R - 0.05, Fly_Z - 0.35>, <0.07, Shaft_R + 0.08, Fly_Z + 0.35> }
  texture { T_Steel }
  rotate -Crank_Angle*z
  translate Shaft_Y*y
}

#declare Flywheel = union {
  difference {
    cylinder { <0, 0, Fly_Z - 0.30>, <0, 0, Fly_Z + 0.30>, 2.35 }
    cylinder { <0, 0, Fly_Z - 0.4>,  <0, 0, Fly_Z + 0.4>,  1.95 }
  }
  difference {
    cylinder { <0, 0, Fly_Z - 0.25>, <0, 0, Fly_Z + 0.25>, 0.62 }
    cylinder { <0, 0, Fly_Z - 0.4>,  <0, 0, Fly_Z + 0.4>,  Shaft_R }
  }
  #for (K, 0, 4)
    cylinder { <0, 0.55, Fly_Z>, <0, 2.0, Fly_Z>, 0.15 rotate K*72*z }
  #end
  texture { T_Dark_Steel }
  rotate -Crank_Angle*z
  translate Shaft_Y*y
}

// ---------------------------------------------------------------------------
// Frame parts
// ---------------------------------------------------------------------------

// Pillow block: aluminium body with a brass bush around the shaft.
#macro Pillow_Block(Z)
  union {
    difference {
      union {
        box { <-1.35, Base_Top, Z - 0.38>, <1.35, Base_Top + 0.38, Z + 0.38> }
        box { <-0.62, Base_Top + 0.3, Z - 0.34>, <0.62, Shaft_Y, Z + 0.34> }
        cylinder { <0, Shaft_Y, Z - 0.34>, <0, Shaft_Y, Z + 0.34>, 0.78 }
      }
      cylinder { <0, Shaft_Y, Z - 1>, <0, Shaft_Y, Z + 1>, 0.5 }
      texture { T_Aluminium }
    }
    difference {
      cylinder { <0, Shaft_Y, Z - 0.44>, <0, Shaft_Y, Z + 0.44>, 0.5 }
      cylinder { <0, Shaft_Y, Z - 1>, <0, Shaft_Y, Z + 1>, Shaft_R + 0.01 }
      texture { T_Brass }
    }
    // the block's own screws
    #for (S, -1, 1, 2)
      object { Hex(0.3, 0.16) translate <S*1.05, Base_Top + 0.38, Z> texture { T_Steel } }
    #end
    // oil cup on top
    cylinder { <0, Shaft_Y + 0.7, Z>, <0, Shaft_Y + 1.0, Z>, 0.14 texture { T_Brass } }
    sphere { <0, Shaft_Y + 1.0, Z>, 0.14 texture { T_Brass } }
  }
#end

#declare Base_HX = 3.7;
#declare Base_Z0 = -2.0;
#declare Base_Z1 = 6.2;
#declare Base_Plate = object {
  Rounded_Plate(Base_HX, (Base_Z1 - Base_Z0)/2, 0, Base_Top, 0.5)
  translate z*(Base_Z0 + Base_Z1)/2
  texture { T_Aluminium }
}

#declare Base_Bolts = union {
  #for (SX, -1, 1, 2)
    #for (ZZ, 0, 1)
      #local P = <SX*(Base_HX - 0.5), Base_Top, (ZZ = 0 ? Base_Z0 + 0.5 : Base_Z1 - 0.5)>;
      cylinder { P, P + 0.06*y, 0.5 texture { T_Steel } }
      object { Hex(0.7, 0.36) translate P + 0.06*y texture { T_Blued } }
    #end
  #end
}

#declare Column_X = 2.75;
#declare Columns = union {
  #for (SX, -1, 1, 2)
    cylinder { <SX*Column_X, Base_Top, 0>, <SX*Column_X, Foot_Bottom, 0>, 0.24 }
    cylinder { <SX*Column_X, Base_Top, 0>, <SX*Column_X, Base_Top + 0.25, 0>, 0.4 }
    cylinder { <SX*Column_X, Foot_Bottom - 0.2, 0>, <SX*Column_X, Foot_Bottom, 0>, 0.34 }
  #end
  texture { T_Steel }
}

#declare Plate_HX = 3.15;
#declare Plate_HZ = 1.35;
#declare Cylinder_Foot = difference {
  Rounded_Plate(Plate_HX, Plate_HZ, Foot_Bottom, Foot_Top, 0.45)
  cylinder { <0, Foot_Bottom - 1, 0>, <0, Foot_Top + 1, 0>, Bore_R }
  // seat for the glass tube
  difference {
    cylinder { <0, Foot_Top - 0.08, 0>, <0, Foot_Top + 1, 0>, Wall_R + 0.04 }
    cylinder { <0, Foot_Top - 1, 0>, <0, Foot_Top + 2, 0>, Bore_R + 0.02 }
  }
  texture { T_Aluminium }
}

#declare Cylinder_Wall = difference {
  cylinder { <0, Foot_Top - 0.08, 0>, <0, Head_Bottom + 0.08, 0>, Wall_R }
  cylinder { <0, Foot_Top - 1, 0>, <0, Head_Bottom + 1, 0>, Bore_R }
  material { M_Glass }
}

#declare Head_HX = 2.75;
#declare Cylinder_Head = union {
  difference {
    Rounded_Plate(Head_HX, Plate_HZ, Head_Bottom, Head_Top, 0.45)
    difference {
      cylinder { <0, Head_Bottom - 1, 0>, <0, Head_Bottom + 0.08, 0>, Wall_R + 0.04 }
      cylinder { <0, Head_Bottom - 2, 0>, <0, Head_Bottom + 1, 0>, Bore_R + 0.02 }
    }
  }
  cylinder { <0, Head_Top - 0.01, 0>, <0, Head_Top + 0.35, 0>, 1.05 }
  cone { <0, Head_Top + 0.35, 0>, 1.05, <0, Head_Top + 0.5, 0>, 0.85 }
  // inlet fitting
  cylinder { <0, Head_Top + 0.5, 0>, <0, Head_Top + 0.95, 0>, 0.18 }
  object { Hex(0.5, 0.18) translate (Head_Top + 0.5)*y }
  texture { T_Brass }
}

#declare Tie_X = 2.25;
#declare Tie_Z = 0.9;
#declare Tie_Rods = union {
  #for (SX, -1, 1, 2)
    #for (SZ, -1, 1, 2)
      #local P = <SX*Tie_X, 0, SZ*Tie_Z>;
      cylinder { P + (Foot_Bottom - 0.45)*y, P + (Head_Top + 0.55)*y, 0.13 texture { T_Steel } }
      object { Hex_Nut(0.44, 0.3, 0) translate P + Head_Top*y texture { T_Blued } }
      object { Hex_Nut(0.44, 0.3, 0) translate P + (Foot_Bottom - 0.3)*y texture { T_Blued } }
    #end
  #end
}

// ---------------------------------------------------------------------------
// Assembly
// ---------------------------------------------------------------------------

union {
  object { Moving_Group }

  #if (Present("cylinder_wall"))  object { Cylinder_Wall } #end
  #if (Present("tie_rods"))       object { Tie_Rods } #end
  #if (Present("cylinder_head"))  object { Cylinder_Head } #end
  #if (Present("cylinder_foot"))  object { Cylinder_Foot } #end
  #if (Present("columns"))        object { Columns } #end
  #if (Present("flywheel"))       object { Flywheel } #end
  #if (Present("crank_disc"))     object { Crank_Disc } #end
  #if (Present("crankshaft"))     object { Crankshaft } #end
  #if (Present("main_bearings"))
    object { Pillow_Block(Front_Brg_Z) }
    object { Pillow_Block(Rear_Brg_Z) }
  #end
  #if (Present("base_bolts"))     object { Base_Bolts } #end
  #if (Present("base_plate"))     object { Base_Plate } #end

  // Needle bearing: in the yoke slot around the crank pin (it stays in the
  // slot when the pin is pulled out), at the end lying loose on its side
  // next to the yoke, level with the yoke's lower edge, one open end
  // turned towards the camera so the needles show.
  #if (Present("needle_bearing"))
    object { Needle_Bearing translate <Pin_X, Pin_Y, 0> }
  #else
    object {
      Needle_Bearing rotate 28*y
      translate <Yoke_Half_W + 1.0, Yoke_Y - Slot_H/2 - Liner_T - Yoke_Rim + Needle_OD/2, -0.8>
    }
  #end
}
