// Flota owns what the views share about the machines: the columns of the machine table resolved
// from the contract, which machines are active or silent, the renames and duplicates by machine,
// which names are old names of a probable rename (counted once, as the new name, unless the
// address asks for them: Filtros.cuenta), a machine found by its name, and a machine's name as
// the button that opens its history, with "ahora <new name>" beside an old name.
const Flota = (function () {
  function crear(d) {
    const T = d.textos;
    const E = d.columnas("equipos", ["nombre", "fabricante", "modelo", "cpu", "memoria", "memoriaBytes", "modulos", "disco",
      "discoBytes", "discos", "usuario", "persona", "marca", "primera", "ultima", "ejecuciones"]);
    const N = E.filas;
    const ahora = d.ahora;
    const diasSinReportar = d.diasSinReportar;
    const diasDe = (i) => Math.floor((ahora - Formatos.segundos(E.ultima[i])) / Formatos.DIA);
    const activo = (i) => diasDe(i) <= diasSinReportar;

    const renombres = d.columnas("renombres", ["anterior", "nuevo", "dias", "otroUsuario"]);
    const miembros = d.columnas("duplicados", ["grupo", "equipo"]);
    const siguienteDe = new Map();
    const anteriorDe = new Map();
    for (let k = 0; k < renombres.filas; k++) {
      siguienteDe.set(renombres.anterior[k], k);
      anteriorDe.set(renombres.nuevo[k], k);
    }
    // The groups of names that report together with the same facts (two: a possible duplicate;
    // more: identical PCs), each its machines in order, and each machine's group.
    const grupos = [];
    const grupoDe = new Map();
    for (let k = 0; k < miembros.filas; k++) {
      const g = miembros.grupo[k];
      while (grupos.length <= g) grupos.push([]);
      grupos[g].push(miembros.equipo[k]);
      grupoDe.set(miembros.equipo[k], g);
    }
    // The name that an old name probably became: the end of a chain of renames.
    const ahoraDe = (i) => {
      let j = i;
      for (let pasos = 0; siguienteDe.has(j) && pasos <= renombres.filas; pasos++) j = renombres.nuevo[siguienteDe.get(j)];
      return j;
    };
    const antiguo = (i) => siguienteDe.has(i);

    const planoDe = Busqueda.plegador(T);
    let nombres = null;
    // The machine of that name: the same text, else the same folded text; null if none.
    function llamado(nombre) {
      if (!nombres) {
        nombres = new Map();
        for (let i = 0; i < N; i++) {
          const t = T[E.nombre[i]];
          if (!nombres.has(t)) nombres.set(t, i);
        }
      }
      if (nombres.has(nombre)) return nombres.get(nombre);
      const buscado = Formatos.plano(nombre);
      for (let i = 0; i < N; i++) if (planoDe(E.nombre[i]) === buscado) return i;
      return null;
    }

    return {
      T: T, E: E, N: N, ahora: ahora, diasSinReportar: diasSinReportar, diasDe: diasDe, activo: activo,
      renombres: renombres, grupos: grupos, grupoDe: grupoDe, siguienteDe: siguienteDe, anteriorDe: anteriorDe,
      antiguo: antiguo, ahoraDe: ahoraDe,
      // The marks of a rename whose Windows user changed with the name, and of a group of three
      // or more names.
      marcas: { OTRO_USUARIO: "con otro usuario", GRUPO: "grupo de equipos iguales (probablemente un aula o una imagen común)" }, planoDe: planoDe, llamado: llamado,
      nombre: (i) => T[E.nombre[i]],
      tamano: Formatos.tamanoEn(d.unidades),
      boton: (i) => Dom.botonEquipo(T[E.nombre[i]], i),
      // The name's button, and for an old name "ahora" and the new name's button.
      nombreConAhora: (td, i) => {
        td.appendChild(Dom.botonEquipo(T[E.nombre[i]], i));
        if (!siguienteDe.has(i)) return;
        const ahora = Dom.el("span", "ahora", " ahora ");
        ahora.appendChild(Dom.botonEquipo(T[E.nombre[ahoraDe(i)]], ahoraDe(i)));
        td.appendChild(ahora);
      },
      // data-ahora on a row of an old name, with the look of one in the lists of machines.
      marcaAhora: (tr, i) => {
        if (siguienteDe.has(i)) tr.dataset.ahora = T[E.nombre[ahoraDe(i)]];
      },
      marcaFila: (tr, i) => {
        if (!siguienteDe.has(i)) return;
        tr.dataset.ahora = T[E.nombre[ahoraDe(i)]];
        tr.classList.add("renombrado");
      },
    };
  }
  return { crear: crear };
})();
